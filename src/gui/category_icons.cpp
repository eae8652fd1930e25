#include "gui/category_icons.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

#include <array>
#include <utility>

namespace lumivane {
namespace {

// What every document shares: a 24-unit view box, strokes only, round ends and joins; the
// stroke colour is put in when the icon is drawn.
constexpr std::string_view kSvgOpen =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" "
    "stroke-width=\"2.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\">";
constexpr std::string_view kSvgClose = "</svg>";

// The shapes of each category's document. Six are the path data of line icons of the
// Feather set (MIT licence, assets/feather-icons-LICENSE.txt), drawn here with a wider
// stroke; "Other" is a box of our own.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> CATEGORY_SVGS = {{
    {"Browsers", // globe
     "<circle cx=\"12\" cy=\"12\" r=\"10\"></circle>"
     "<line x1=\"2\" y1=\"12\" x2=\"22\" y2=\"12\"></line>"
     "<path d=\"M12 2a15.3 15.3 0 0 1 4 10 15.3 15.3 0 0 1-4 10 15.3 15.3 0 0 1-4-10 15.3 15.3 0 0 1 "
     "4-10z\"></path>"},
    {"Development", // code
     "<polyline points=\"16 18 22 12 16 6\"></polyline>"
     "<polyline points=\"8 6 2 12 8 18\"></polyline>"},
    {"Music", // music
     "<path d=\"M9 18V5l12-2v13\"></path>"
     "<circle cx=\"6\" cy=\"18\" r=\"3\"></circle>"
     "<circle cx=\"18\" cy=\"16\" r=\"3\"></circle>"},
    {"Communication", // message-square
     "<path d=\"M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2z\"></path>"},
    {"Utilities", // folder
     "<path d=\"M22 19a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h5l2 3h9a2 2 0 0 1 2 2z\"></path>"},
    {"System", // settings
     "<circle cx=\"12\" cy=\"12\" r=\"3\"></circle>"
     "<path d=\"M19.4 15a1.65 1.65 0 0 0 .33 1.82l.06.06a2 2 0 0 1 0 2.83 2 2 0 0 1-2.83 "
     "0l-.06-.06a1.65 1.65 0 0 0-1.82-.33 1.65 1.65 0 0 0-1 1.51V21a2 2 0 0 1-2 2 2 2 0 0 "
     "1-2-2v-.09A1.65 1.65 0 0 0 9 19.4a1.65 1.65 0 0 0-1.82.33l-.06.06a2 2 0 0 1-2.83 0 2 2 0 0 1 "
     "0-2.83l.06-.06a1.65 1.65 0 0 0 .33-1.82 1.65 1.65 0 0 0-1.51-1H3a2 2 0 0 1-2-2 2 2 0 0 1 "
     "2-2h.09A1.65 1.65 0 0 0 4.6 9a1.65 1.65 0 0 0-.33-1.82l-.06-.06a2 2 0 0 1 0-2.83 2 2 0 0 1 2.83 "
     "0l.06.06a1.65 1.65 0 0 0 1.82.33H9a1.65 1.65 0 0 0 1-1.51V3a2 2 0 0 1 2-2 2 2 0 0 1 2 "
     "2v.09a1.65 1.65 0 0 0 1 1.51 1.65 1.65 0 0 0 1.82-.33l.06-.06a2 2 0 0 1 2.83 0 2 2 0 0 1 0 "
     "2.83l-.06.06a1.65 1.65 0 0 0-.33 1.82V9a1.65 1.65 0 0 0 1.51 1H21a2 2 0 0 1 2 2 2 2 0 0 1-2 "
     "2h-.09a1.65 1.65 0 0 0-1.51 1z\"></path>"},
}};

constexpr std::string_view kOtherShapes = "<polygon points=\"12 2 21 6.92 12 12 3 6.92\"></polygon>"
                                          "<polygon points=\"12 22.08 12 12 3 6.92 3 17.08\"></polygon>"
                                          "<polygon points=\"12 12 21 6.92 21 17.08 12 22.08\"></polygon>"
                                          "<line x1=\"16.5\" y1=\"9.4\" x2=\"7.5\" y2=\"4.21\"></line>"
                                          "<line x1=\"12\" y1=\"22.08\" x2=\"12\" y2=\"12\"></line>";

std::string_view category_shapes(std::string_view category) {
    for (const auto& [name, shapes] : CATEGORY_SVGS) {
        if (name == category) {
            return shapes;
        }
    }
    return kOtherShapes;
}

QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QPixmap get_category_icon(std::string_view category, int size, const QString& color_hex) {
    QByteArray document = bytes(kSvgOpen) + bytes(category_shapes(category)) + bytes(kSvgClose);
    document.replace("currentColor", color_hex.toUtf8());

    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(document);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    return pixmap;
}

} // namespace lumivane
