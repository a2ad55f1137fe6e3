#pragma once

#include "EllowmarchHub/Components/KeycapBadge.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Onboarding/StepBreadcrumb.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <optional>
#include <vector>

// The texts a window shows the user, where each is drawn, and whether all of it shows: a
// text is cut off when its widget is smaller than the text needs (elided, or drawn past the
// widget's edge) or when a parent hides part of it where no scrolling brings it into view.
// Texts inside a scroll area are placed in its whole content, whose picture
// `QScrollArea::widget()->grab()` gives; the others in the window's.
namespace ShownTexts {

struct Text {
    QWidget* widget = nullptr;
    QString text;
    // The widget whose picture shows the text: the window or the content of a scroll area.
    QWidget* root = nullptr;
    // Where the text is drawn, in the root's coordinates.
    QRect area;
    bool cutOff = false;

    std::string describe() const
    {
        return QStringLiteral("%1 \"%2\"").arg(widget->metaObject()->className(), text).toStdString();
    }
};

// With its fraction: a field elides a text that is a fraction of a pixel wider than its room.
inline double width(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// A line edit's room for its text: the contents less the margins the editor keeps.
inline int roomOf(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    constexpr int editorMargin = 2;
    return contents.width() - edit.textMargins().left() - edit.textMargins().right() - 2 * editorMargin;
}

inline QRect editFieldOf(const QComboBox& combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    return combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
}

struct Own {
    QString text;
    QRect area; // in the widget's coordinates
    bool fits = true;
};

// What the widget itself draws, if it is one that draws a text.
inline std::optional<Own> ownText(QWidget& widget)
{
    const QRect all = widget.rect();
    const bool fitsHint = widget.width() >= widget.sizeHint().width();
    if (auto* label = qobject_cast<TextLabel*>(&widget)) {
        const bool fits = label->hasHeightForWidth() ? label->height() >= label->heightForWidth(label->width())
                                                     : fitsHint && label->height() >= label->sizeHint().height();
        return Own{label->text(), all, fits};
    }
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        const bool fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width()) : fitsHint;
        return Own{label->text(), all, fits};
    }
    if (auto* badge = qobject_cast<KeycapBadge*>(&widget))
        return Own{badge->keyText(), all, fitsHint};
    if (auto* crumb = qobject_cast<StepBreadcrumb*>(&widget))
        return Own{crumb->title(), all, fitsHint};
    if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        return Own{button->text(), all, fitsHint};
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        // Typed text scrolls in the field; the prompt must fit.
        if (!edit->text().isEmpty())
            return Own{edit->text(), all, true};
        return Own{edit->placeholderText(), all, width(edit->font(), edit->placeholderText()) <= roomOf(*edit)};
    }
    if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        const QRect field = editFieldOf(*combo);
        return Own{combo->currentText(), field, width(combo->font(), combo->currentText()) <= field.width()};
    }
    if (auto* editor = qobject_cast<QPlainTextEdit*>(&widget))
        return Own{editor->toPlainText(), editor->viewport()->geometry(), true};
    if (auto* editor = qobject_cast<QTextEdit*>(&widget))
        return Own{editor->toPlainText(), editor->viewport()->geometry(), true};
    return std::nullopt;
}

inline QScrollArea* scrollAreaOfViewport(QWidget& widget)
{
    auto* area = qobject_cast<QScrollArea*>(widget.parentWidget());
    return area && area->viewport() == &widget ? area : nullptr;
}

// Whether the parents up to the window show all of `rect` (in `widget`'s coordinates). The
// content of a scroll area shows whole in a direction it scrolls in.
inline bool shownWhole(QWidget& widget, QRect rect)
{
    QWidget* child = &widget;
    for (QWidget* parent = widget.parentWidget(); !child->isWindow() && parent; parent = parent->parentWidget()) {
        rect.translate(child->pos());
        QRect view = parent->rect();
        QScrollArea* area = scrollAreaOfViewport(*parent);
        if (area && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            view = QRect(rect.left(), view.top(), rect.width(), view.height());
        if (area && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            view = QRect(view.left(), rect.top(), view.width(), rect.height());
        if (!view.contains(rect))
            return false;
        // Beyond a scroll area, what scrolling reaches is as whole as its view is.
        if (area)
            rect = parent->rect();
        child = parent;
    }
    return true;
}

inline QWidget* rootOf(QWidget& widget)
{
    for (QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget()) {
        if (QScrollArea* area = scrollAreaOfViewport(*parent))
            return area->widget();
        if (parent->isWindow())
            return parent;
    }
    return widget.window();
}

inline std::vector<Text> of(QWidget& window)
{
    std::vector<Text> texts;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != &window)
            continue;
        const std::optional<Own> own = ownText(*widget);
        if (!own || own->text.trimmed().isEmpty())
            continue;
        QWidget* root = rootOf(*widget);
        texts.push_back({widget, own->text, root, QRect(widget->mapTo(root, own->area.topLeft()), own->area.size()),
                         !own->fits || !shownWhole(*widget, own->area)});
    }
    return texts;
}

// The entries of a menu or menu bar, each where it is drawn.
inline std::vector<Text> ofMenu(QWidget& menu)
{
    std::vector<Text> texts;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QRect area = qobject_cast<QMenu*>(&menu) ? static_cast<QMenu&>(menu).actionGeometry(action)
                                                       : static_cast<QMenuBar&>(menu).actionGeometry(action);
        texts.push_back({&menu, action->text(), &menu, area, false});
    }
    return texts;
}

// The rows of a list or tree as far as they are in view.
inline std::vector<Text> ofItems(QAbstractItemView& view, int rows)
{
    std::vector<Text> texts;
    QAbstractItemModel* model = view.model();
    for (int row = 0; row < std::min(rows, model->rowCount(view.rootIndex())); ++row) {
        const QModelIndex index = model->index(row, 0, view.rootIndex());
        const QRect area = view.visualRect(index).intersected(view.viewport()->rect());
        if (area.isEmpty())
            continue;
        QWidget* window = view.window();
        texts.push_back({&view, index.data().toString(), window,
                         QRect(view.viewport()->mapTo(window, area.topLeft()), area.size()), false});
    }
    return texts;
}

} // namespace ShownTexts
