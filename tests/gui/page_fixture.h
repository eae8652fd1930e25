#pragma once

// The parts a page is built with, all of the test's own: a seeded database in a temporary
// folder, a settings file there, a settable clock and an icon table in place of the icon
// lookup. Nothing touches the user's settings, database or icon theme.
//
//   test::PageFixture f;
//   f.seed().closed("firefox", "News", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
//   auto page = f.make_page<TimelinePage>(); // built with context(), then set_repository
//   page->refresh_data();

#include <QPixmap>
#include <QString>

#include <map>
#include <memory>
#include <ostream>
#include <string_view>

#include "database/dashboard.h"
#include "database/seed.h"
#include "gui/page_context.h"
#include "support/temp_dir.h"
#include "utils/settings.h"

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace lumivane::test {

class PageFixture {
public:
    PageFixture()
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
    IconLookup icons() {
        return [this](const QString& name, int, IconCallback) {
            const auto it = m_icons.find(name);
            return it != m_icons.end() ? it->second : QPixmap();
        };
    }

    PageContext context() { return PageContext{*m_settings, m_clock, icons()}; }

    // A page built as the main window builds it: with the context, then the repository.
    template <typename Page> std::unique_ptr<Page> make_page() {
        auto page = std::make_unique<Page>(context());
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
