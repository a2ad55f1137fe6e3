#include "EllowmarchHub/Kit/SymbolIcon.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <cmath>

namespace SymbolIcon {
namespace {

// The Material glyphs fill their em square with some air around the drawing; at this scale
// they look as large as symbols beside text usually do.
constexpr double emPerPixelSize = 1.2;

const QHash<QString, char16_t>& codepoints()
{
    // clang-format off
    static const QHash<QString, char16_t> table = {
        {"accessibility", 0xe84e},                           // accessibility
        {"app.fill", 0xe047},                                // stop: a filled square
        {"arrow.clockwise", 0xe5d5},                         // refresh
        {"arrow.counterclockwise", 0xe042},                  // replay
        {"arrow.down.circle", 0xf181},                       // arrow_circle_down
        {"arrow.down.doc", 0xe2c4},                          // file_download
        {"arrow.right", 0xe5c8},                             // arrow_forward
        {"arrow.triangle.2.circlepath", 0xe627},             // sync
        {"arrow.triangle.2.circlepath.circle", 0xe2e7},      // change_circle
        {"arrow.up.right", 0xf1e1},                          // north_east
        {"briefcase.fill", 0xe8f9},                          // work
        {"captions.bubble", 0xe01c},                         // closed_caption
        {"character.book.closed", 0xea19},                   // menu_book
        {"checkmark", 0xe5ca},                               // check
        {"checkmark.circle.fill", 0xe86c},                   // check_circle
        {"chevron.left", 0xe5cb},                            // chevron_left
        {"chevron.left.forwardslash.chevron.right", 0xe86f}, // code
        {"circle", 0xe836},                                  // radio_button_unchecked
        {"clock.arrow.circlepath", 0xe889},                  // history
        {"cpu", 0xe322},                                     // memory
        {"doc.on.clipboard", 0xe14f},                        // content_paste
        {"doc.on.doc", 0xe14d},                              // content_copy
        {"doc.text.magnifyingglass", 0xe880},                // find_in_page
        {"exclamationmark.circle.fill", 0xe000},             // error
        {"exclamationmark.triangle.fill", 0xe002},           // warning
        {"folder", 0xe2c7},                                  // folder
        {"gearshape", 0xe8b8},                               // settings
        {"globe", 0xe894},                                   // language
        {"hand.raised.slash", 0xf1b0},                       // do_not_touch
        {"hand.tap", 0xe913},                                // touch_app
        {"keyboard", 0xe312},                                // keyboard
        {"lock.shield", 0xe32a},                             // security
        {"macwindow", 0xe069},                               // web_asset
        {"magnifyingglass", 0xe8b6},                         // search
        {"message.fill", 0xe0c9},                            // message
        {"mic.fill", 0xe029},                                // mic
        {"music.note", 0xe405},                              // music_note
        {"note.text", 0xf1fc},                               // sticky_note_2
        {"plus.circle", 0xe148},                             // add_circle_outline
        {"shield.lefthalf.filled", 0xe9e0},                  // shield
        {"shield.slash", 0xf012},                            // gpp_bad
        {"slash.circle", 0xe14b},                            // block
        {"sparkles", 0xe65f},                                // auto_awesome
        {"square.and.arrow.up", 0xe6b8},                     // ios_share
        {"stethoscope", 0xf109},                             // medical_services
        {"stop.fill", 0xe047},                               // stop
        {"text.bubble", 0xe0cb},                             // chat_bubble_outline
        {"trash", 0xe92e},                                   // delete_outline
        {"wand.and.stars", 0xe663},                          // auto_fix_high
        {"waveform", 0xe1b8},                                // graphic_eq
        {"waveform.badge.plus", 0xeb82},                     // audio_file
        {"waveform.path", 0xe1b8},                           // graphic_eq
        {"xmark", 0xe5cd},                                   // close
        {"xmark.circle.fill", 0xe5c9},                       // cancel
    };
    // clang-format on
    return table;
}

// Loaded once, on first use, from the packaged file rather than looked up by family, so
// no other font of the desktop can stand in for it.
const QString& family()
{
    static const QString name = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(fontFile));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return name;
}

} // namespace

bool contains(const QString& name)
{
    return codepoints().contains(name);
}

QString glyph(const QString& name)
{
    const auto found = codepoints().find(name);
    return found == codepoints().end() ? QString() : QString(QChar(*found));
}

bool isFontAvailable()
{
    return !family().isEmpty();
}

QFont font(double pixelSize)
{
    QFont symbols(family());
    symbols.setPixelSize(std::max(1, static_cast<int>(std::lround(extent(pixelSize)))));
    symbols.setStyleStrategy(QFont::NoFontMerging);
    return symbols;
}

double extent(double pixelSize)
{
    return std::round(pixelSize * emPerPixelSize);
}

void paint(QPainter& painter, const QString& name, const QRectF& frame, double pixelSize, const QColor& colour)
{
    const QString character = glyph(name);
    if (character.isEmpty() || !isFontAvailable())
        return;
    painter.save();
    painter.setFont(font(pixelSize));
    painter.setPen(colour);
    painter.drawText(frame, Qt::AlignCenter, character);
    painter.restore();
}

} // namespace SymbolIcon
