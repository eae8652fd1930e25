// A plain start of the dashboard: the application, the font and the main window.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>

#include <cstdlib>
#include <filesystem>

#include "gui/dashboard_window.h"
#include "utils/paths.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivane"));
    QApplication::setOrganizationName(QStringLiteral("Lumivane"));

    std::error_code ec;
    const std::filesystem::path font = lumivane::get_asset_path("Inter.ttf");
    if (std::filesystem::exists(font, ec)) {
        const int id = QFontDatabase::addApplicationFont(QString::fromStdString(font.string()));
        const QStringList families = id != -1 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!families.isEmpty()) {
            QFont app_font(families.first(), 10);
            app_font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferQuality));
            app_font.setHintingPreference(QFont::PreferFullHinting);
            QApplication::setFont(app_font);
        }
    }

    lumivane::MainWindow window(lumivane::default_database_path(), 5);
    window.show();
    return QApplication::exec();
}
