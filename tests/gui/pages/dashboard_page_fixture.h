#pragma once

// A Dashboard page on a seeded database in a temporary folder, with a settable clock,
// settings of its own and an icon table in place of the icon lookup.

#include <QPixmap>
#include <QString>

#include <map>
#include <memory>
#include <ostream>
#include <string_view>

#include "database/dashboard.h"
#include "database/seed.h"
#include "gui/pages/dashboard.h"
#include "support/temp_dir.h"
#include "utils/settings.h"

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace lumivane::test {

class DashboardPageFixture {
public:
    DashboardPageFixture()
        : m_clock([this] { return m_now; }),
          m_settings(std::make_unique<SettingsManager>(m_dir / "settings.json", m_clock)) {}

    void set_now(std::string_view instant) { m_now = *parse_timestamp(instant); }

    SeedDatabase& seed() {
        if (!m_seed) {
            m_seed = std::make_unique<SeedDatabase>(m_db_path);
        }
        return *m_seed;
    }

    std::shared_ptr<DashboardRepository> repository() {
        if (!m_repository) {
            m_repository = std::make_shared<DashboardRepository>(m_db_path, *m_settings, m_clock);
        }
        return m_repository;
    }

    // Icons by application name; a name that is missing has none.
    detail::IconLookup icons() {
        return [this](const QString& name, int, detail::IconCallback) {
            const auto it = m_icons.find(name);
            return it != m_icons.end() ? it->second : QPixmap();
        };
    }

    std::unique_ptr<DashboardPage> make_page() {
        auto page = std::make_unique<DashboardPage>(DashboardPageServices{m_settings.get(), m_clock, icons()});
        page->set_repository(repository());
        return page;
    }

    // The folder, the clock and the settings come first: the rest use them.
    TempDir m_dir;
    std::filesystem::path m_db_path = m_dir / "lumivane.db";
    DateTime m_now = *parse_timestamp("2026-03-10T12:00:00Z"); // a Tuesday
    Clock m_clock;
    std::unique_ptr<SettingsManager> m_settings;
    std::unique_ptr<SeedDatabase> m_seed;
    std::shared_ptr<DashboardRepository> m_repository;
    std::map<QString, QPixmap> m_icons;
};

} // namespace lumivane::test
