#pragma once

// A repository over a seeded database in a fresh folder, with a settings file of its
// own, a fixed clock and a time zone that a test may set.

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "database/dashboard.h"
#include "database/seed.h"
#include "support/temp_dir.h"
#include "utils/settings.h"

namespace lumivane::test {

class DashboardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tzset();
        m_settings = std::make_unique<SettingsManager>(m_dir / "settings.json");
    }
    void TearDown() override {
        m_tz.reset();
        tzset();
    }

    void set_tz(const char* tz) {
        m_tz.reset(); // the old scope puts back its own value first
        m_tz = std::make_unique<ScopedEnv>("TZ", tz);
        tzset();
    }
    void exclude(const std::vector<std::string>& apps) {
        write_file(m_dir / "settings.json", nlohmann::json{{"excluded_applications", apps}}.dump());
        m_settings = std::make_unique<SettingsManager>(m_dir / "settings.json");
    }
    DashboardRepository repository(std::string_view now) {
        return DashboardRepository(m_db_path, *m_settings, fixed_clock(now));
    }
    DashboardRepository repository(const Clock& clock) { return DashboardRepository(m_db_path, *m_settings, clock); }
    SeedDatabase& seed() {
        if (!m_seed) {
            m_seed = std::make_unique<SeedDatabase>(m_db_path);
        }
        return *m_seed;
    }

    TempDir m_dir;
    std::filesystem::path m_db_path = m_dir / "lumivane.db";
    std::unique_ptr<SettingsManager> m_settings;
    std::unique_ptr<SeedDatabase> m_seed;
    std::unique_ptr<ScopedEnv> m_tz;
};

} // namespace lumivane::test
