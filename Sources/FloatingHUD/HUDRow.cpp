/*
 * Turns a state into a row of measured and placed parts in two passes. The first picks the parts
 * for the state's case and gives each one a size but no position; the second walks them from left
 * to right, sets their positions and derives the size of the whole row. The row is a plain value
 * that keeps no link to the state, so a new state or a change of the copied flag needs a new row.
 */
#include "FloatingHUD/HUDRow.h"

#include "FloatingHUD/BreathingIndicator.h"
#include "FloatingHUD/WaveformBarsView.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

using Kind = HUDRowPart::Kind;
using Role = HUDColor::Role;

constexpr double textPixelSize = 12;
constexpr double statusSymbolSize = 13;
constexpr double copySymbolSize = 12;
constexpr double copyButtonPixelSize = 10;
constexpr QSizeF copyButtonInsets(8, 3);
constexpr QSizeF stopButtonSize(16, 16);
constexpr double stopSymbolSize = 7;
constexpr QSizeF spinnerFrame(14, 14);
constexpr QSizeF dotSize(14, 14);

// A pixel size does not vary with the screen's DPI as a point size would. QFont takes whole
// pixels, so a fraction would be dropped.
QFont font(double pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setWeight(weight);
    return font;
}

QSizeF textSize(const QFont& font, const QString& text)
{
    // No word-wrap flag is set, so only line breaks within the text start new lines. The painter
    // draws text parts with the same alignment flags, which keeps the drawn text in step with this
    // measure.
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text).size();
}

// The frame's corner stays at 0, 0 until layOut moves it.
HUDRowPart part(Kind kind, QSizeF size, HUDColor colour = {})
{
    HUDRowPart part;
    part.kind = kind;
    part.frame.setSize(size);
    part.colour = colour;
    return part;
}

HUDRowPart indicator(Role colour, float level)
{
    // Takes the larger diameter so that the core still fits when the halo for this level is
    // smaller.
    const double diameter = std::max(BreathingIndicator::haloDiameter(level), BreathingIndicator::coreDiameter);
    HUDRowPart indicator = part(Kind::breathingIndicator, {diameter, diameter}, {colour});
    indicator.level = level;
    return indicator;
}

HUDRowPart bars(float level)
{
    // The size does not depend on the level, so the bars take the same room however loud the sound
    // is.
    HUDRowPart bars = part(Kind::waveformBars, WaveformBarsView::size());
    bars.level = level;
    return bars;
}

HUDRowPart symbol(HUDSymbol symbol, HUDColor colour, double pointSize)
{
    HUDRowPart glyph = part(Kind::symbol, HUDSymbols::size(symbol, pointSize), colour);
    glyph.symbol = symbol;
    glyph.pointSize = pointSize;
    return glyph;
}

HUDRowPart labelled(HUDRowPart part, QString text, QFont font)
{
    part.text = std::move(text);
    part.font = std::move(font);
    return part;
}

HUDRowPart text(QString text, double opacity = 1)
{
    const QFont textFont = font(textPixelSize, QFont::Medium);
    // Measured in a statement of its own, because the call below moves the text away and C++ does
    // not fix the order in which arguments are evaluated.
    const QSizeF size = textSize(textFont, text);
    return labelled(part(Kind::text, size, {Role::primary, opacity}), std::move(text), textFont);
}

HUDRowPart stopButton()
{
    HUDRowPart button = part(Kind::stopButton, stopButtonSize, {Role::red, 0.85});
    button.symbol = HUDSymbol::stop;
    button.pointSize = stopSymbolSize;
    return button;
}

HUDRowPart copyButton(bool copied)
{
    const QFont buttonFont = font(copyButtonPixelSize, QFont::DemiBold);
    QString label = copied ? EllowmarchL10n::HUD::done() : EllowmarchL10n::HUD::click();
    // The insets count on both sides: a label of 30 by 12 gives a button of 46 by 18.
    const QSizeF size = textSize(buttonFont, label) + 2 * copyButtonInsets;
    const HUDColor background = copied ? HUDColor{Role::green, 0.25} : HUDColor{Role::primary, 0.12};
    return labelled(part(Kind::copyButton, size, background), std::move(label), buttonFont);
}

QString firstLine(const QString& text)
{
    // Compiled once, on first use. Text without a break comes back whole, and text that begins
    // with a break gives an empty string.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\x0B\x0C\u0085\u2028\u2029]"));
    return text.section(lineBreak, 0, 0);
}

HUDRow capsule(double spacing, std::vector<HUDRowPart> parts)
{
    HUDRow row;
    row.parts = std::move(parts);
    row.spacing = spacing;
    row.inCapsule = true;
    return row;
}

// A state holds exactly one case, so the order of these checks does not matter. The copied flag
// has an effect only for QuickCopy.
HUDRow unplaced(const HUDState& state, bool copied)
{
    if (const auto* recording = state.as<HUDState::Recording>())
        return capsule(10, {indicator(Role::recording, recording->audioLevel), bars(recording->audioLevel)});
    if (const auto* handsFree = state.as<HUDState::HandsFree>()) {
        return capsule(9,
                       {indicator(Role::handsFree, handsFree->audioLevel), bars(handsFree->audioLevel), stopButton()});
    }
    if (const auto* processing = state.as<HUDState::Processing>())
        return capsule(9, {part(Kind::spinner, spinnerFrame), text(processing->statusText, 0.85)});
    // The text keeps its line breaks here, so several lines make a taller row; an error is cut to
    // its first line instead.
    if (const auto* finished = state.as<HUDState::Finished>()) {
        return capsule(
            8, {symbol(HUDSymbol::checkmarkCircle, {Role::green}, statusSymbolSize), text(finished->text, 0.9)});
    }
    // The row shows fixed labels and not the text held by the state.
    if (state.is<HUDState::QuickCopy>()) {
        return capsule(8, {copied ? symbol(HUDSymbol::checkmarkCircle, {Role::green}, copySymbolSize)
                                  : symbol(HUDSymbol::documents, {Role::primary, 0.7}, copySymbolSize),
                           text(copied ? EllowmarchL10n::HUD::quickCopied() : EllowmarchL10n::HUD::quickCopy()),
                           copyButton(copied)});
    }
    if (const auto* error = state.as<HUDState::Error>()) {
        return capsule(8, {symbol(HUDSymbol::exclamationCircle, {Role::orange}, statusSymbolSize),
                           text(firstLine(error->message), 0.85)});
    }
    // Idle ends here with no parts at all; Minimized gets a lone dot without a capsule, hence
    // without insets.
    HUDRow row;
    if (state.is<HUDState::Minimized>())
        row.parts.push_back(part(Kind::dotButton, dotSize));
    return row;
}

void layOut(HUDRow& row)
{
    double width = 0;
    double height = 0;
    for (const HUDRowPart& part : row.parts) {
        width += part.frame.width();
        height = std::max(height, part.frame.height());
    }
    // Gaps lie only between parts: three parts at spacing 9 add 18. The check is needed because
    // size() is unsigned, and 0 - 1 would wrap to a huge number.
    if (!row.parts.empty())
        width += row.spacing * static_cast<double>(row.parts.size() - 1);
    const QPointF inset = row.inCapsule ? QPointF(HUDRow::horizontalInset, HUDRow::verticalInset) : QPointF();
    double x = inset.x();
    for (HUDRowPart& part : row.parts) {
        // Centres the part on the tallest one: in a capsule, a part 14 high beside one 30 high
        // starts at y = 8 + (30 - 14) / 2 = 16.
        part.frame.moveTopLeft({x, inset.y() + (height - part.frame.height()) / 2});
        x += part.frame.width() + row.spacing;
    }
    // Parts measuring 100 by 16 in all make a capsule of 128 by 32, and a row without parts has
    // size 0 by 0.
    row.size = QSizeF(width, height) + 2 * QSizeF(inset.x(), inset.y());
}

} // namespace

HUDRow HUDRow::make(const HUDState& state, bool quickCopyCopied)
{
    HUDRow row = unplaced(state, quickCopyCopied);
    layOut(row);
    return row;
}

// Gives the first part of that kind, or null. The pointer leads into this row's vector, so it must
// not outlive the row or a change to its parts.
const HUDRowPart* HUDRow::find(HUDRowPart::Kind kind) const
{
    const auto found = std::find_if(parts.begin(), parts.end(), [kind](const auto& part) { return part.kind == kind; });
    return found == parts.end() ? nullptr : &*found;
}

QStringList HUDRow::texts() const
{
    QStringList texts;
    for (const HUDRowPart& part : parts) {
        if (!part.text.isEmpty())
            texts << part.text;
    }
    return texts;
}
