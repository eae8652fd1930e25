#pragma once

// The current user's Run key in memory, for the autostart rules. The test keeps the state;
// a key made on it only points at it.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "windows/run_key.h"

namespace lumivane::test {

// The Run key in memory. The test keeps the state; the key under test only points at it.
struct RegistryState {
    bool key_exists = true;
    std::map<std::string, RunValue> values;
    std::optional<std::string> open_error; // the key cannot be opened for writing
    std::optional<std::string> write_error;
    std::optional<std::string> delete_error;
    int writes = 0;

    void put(const std::string& name, const std::string& data) { values[name] = {RunValue::Status::Found, data, {}}; }
    std::optional<std::string> data(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second.data);
    }
};

class FakeRunKeyWriter final : public RunKeyWriter {
public:
    explicit FakeRunKeyWriter(RegistryState& state) : m_state(state) {}
    std::optional<std::string> set_text(const std::string& name, const std::string& data) override {
        if (m_state.write_error) {
            return m_state.write_error;
        }
        ++m_state.writes;
        m_state.put(name, data);
        return std::nullopt;
    }
    std::optional<std::string> remove(const std::string& name) override {
        if (m_state.delete_error && m_state.values.count(name) != 0) {
            return m_state.delete_error;
        }
        m_state.values.erase(name);
        return std::nullopt;
    }

private:
    RegistryState& m_state;
};

class FakeRunKey final : public RunKey {
public:
    explicit FakeRunKey(RegistryState& state) : m_state(state) {}
    RunValue read(const std::string& name) override {
        const auto it = m_state.values.find(name);
        return !m_state.key_exists || it == m_state.values.end() ? RunValue{} : it->second;
    }
    std::unique_ptr<RunKeyWriter> open_for_writing(std::string& error) override {
        if (!m_state.key_exists) {
            error = "The system cannot find the file specified.";
            return nullptr;
        }
        if (m_state.open_error) {
            error = *m_state.open_error;
            return nullptr;
        }
        return std::make_unique<FakeRunKeyWriter>(m_state);
    }

private:
    RegistryState& m_state;
};

} // namespace lumivane::test
