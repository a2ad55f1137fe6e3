/*
 * Shows the model's words and snippets and sends the user's edits back to it. Typing, Return and
 * the buttons call the model's slots; the model's three change signals lead to showWords,
 * showSnippets and showFields, which bring the widgets in line with it. The view keeps no list of
 * its own: chips() and snippetRows() read the layouts. The cards have to be built before the first
 * show call, since those functions use the widgets the cards create.
 */
#include "EllowmarchHub/Dictionary/DictionaryAndSnippetsView.h"

#include "EllowmarchHub/Components/FlowLayout.h"
#include "EllowmarchHub/Dictionary/DictionaryChip.h"
#include "EllowmarchHub/Dictionary/SnippetRow.h"
#include "EllowmarchHub/Kit/CardFrame.h"
#include "EllowmarchHub/Kit/ClearFill.h"
#include "EllowmarchHub/Kit/ScrollColumn.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Kit/WholePrompt.h"
#include "EllowmarchHub/Kit/WrappingRow.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using Role = EllowmarchTheme::Role;

namespace {

// Both cards take their look from here, so they stay alike.
CardFrame::Look cardLook()
{
    CardFrame::Look look;
    look.radius = 12;
    look.borderWidth = 0.75;
    return look;
}

// The layout is installed on the card, which owns it from then on; what is added to the column
// becomes the card's child.
QVBoxLayout* cardColumn(CardFrame* card)
{
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    return column;
}

TextLabel* title(const QString& text, QWidget* parent)
{
    QFont font = HubFont::title3();
    font.setBold(true);
    return new TextLabel(text, font, ThemeColor::of(Role::textPrimary), parent);
}

TextLabel* explanation(const QString& text, QWidget* parent)
{
    auto* label = new TextLabel(text, HubFont::subheadline(), ThemeColor::of(Role::textSecondary), parent);
    label->setWordWrap(true);
    return label;
}

// A text field on a subtle rounded surface with an outline; the frame goes into the row.
QLineEdit* field(const QString& prompt, WrappingRow* row, QWidget* parent)
{
    CardFrame::Look look;
    look.fill = ThemeColor::of(Role::surfaceSubtle);
    look.radius = 8;
    look.borderWidth = 0.75;
    auto* frame = new CardFrame(look, parent);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(12, 8, 12, 8);
    auto* edit = new QLineEdit(frame);
    // The surrounding CardFrame draws the outline, so the edit's own frame is switched off.
    edit->setFrame(false);
    edit->setFont(HubFont::system(13));
    edit->setPlaceholderText(prompt);
    WholePrompt::keep(*edit);
    ClearFill::apply(*edit);
    layout->addWidget(edit);
    row->addWidget(frame, 1);
    return edit;
}

// The opacity goes into both colours: 0.4 for a disabled button, 1 for an enabled one.
SymbolButton::Look actionLook(bool enabled)
{
    // Disabled, the button fades like a standard one.
    const double opacity = enabled ? 1 : 0.4;
    SymbolButton::Look look;
    look.font = HubFont::system(12, QFont::DemiBold);
    look.horizontalPadding = 14;
    look.verticalPadding = 8;
    look.radius = 8;
    look.foreground = ThemeColor::of(Role::actionButtonForeground, opacity);
    look.background = ThemeColor::of(Role::actionButtonBackground, opacity);
    return look;
}

// Both calls are needed: the first stops clicks, the second makes the state visible, because the
// fading lies in the look's colours.
void setActionEnabled(SymbolButton& button, bool enabled)
{
    button.setEnabled(enabled);
    button.setLook(actionLook(enabled));
}

} // namespace

DictionaryAndSnippetsView::DictionaryAndSnippetsView(QWidget* parent) : QWidget(parent)
{
    build();
}

// Differs from the other constructor in the stores the model works on; the widgets come from the
// same build().
DictionaryAndSnippetsView::DictionaryAndSnippetsView(PersonalDictionaryInjector& dictionary,
                                                     SnippetManager& snippetStore, QWidget* parent)
    : QWidget(parent), model_(dictionary, snippetStore)
{
    build();
}

void DictionaryAndSnippetsView::build()
{
    QVBoxLayout* column = ScrollColumn::fill(*this, {28, 28, 28, 28}, 24);
    column->addWidget(makeDictionaryCard());
    column->addWidget(makeSnippetCard());
    column->addStretch();

    // Connected once the cards stand, because the slots use the word field, the chip area and the
    // snippet column without a null check.
    connect(&model_, &DictionaryAndSnippetsViewModel::wordsChanged, this, &DictionaryAndSnippetsView::showWords);
    connect(&model_, &DictionaryAndSnippetsViewModel::snippetsChanged, this, &DictionaryAndSnippetsView::showSnippets);
    connect(&model_, &DictionaryAndSnippetsViewModel::fieldsChanged, this, &DictionaryAndSnippetsView::showFields);
    // The signals report later changes; these calls show what the model holds at the start.
    showWords();
    showSnippets();
    showFields();
}

CardFrame* DictionaryAndSnippetsView::makeDictionaryCard()
{
    auto* card = new CardFrame(cardLook(), this);
    QVBoxLayout* column = cardColumn(card);
    column->addWidget(title(
        EllowmarchL10n::tr("Custom Vocabulary & Technical Terms", "Fachbegriffe & Eigennamen (Dictionary)"), card));
    column->addWidget(explanation(
        EllowmarchL10n::tr("Words in this list are prioritized during speech recognition to ensure 100% spelling "
                           "precision.",
                           "Die Begriffe dieser Liste werden der Spracherkennung und dem Sprachmodell als Hinweis "
                           "mitgegeben, damit seltene Wörter nicht falsch geschrieben werden."),
        card));

    auto* input = new WrappingRow(8);
    wordField_ = field(EllowmarchL10n::tr("New term (e.g. company name, product, acronym)...",
                                          "Neuer Begriff (z. B. Firmenname, Fachbegriff, Kürzel)..."),
                       input, card);
    addWordButton_ = new SymbolButton(EllowmarchL10n::tr("Add", "Hinzufügen"), actionLook(true), card);
    input->addWidget(addWordButton_);
    column->addLayout(input);
    // textEdited fires for the user's typing but not for setText, so showFields can write into the
    // field without sending the text back to the model.
    connect(wordField_, &QLineEdit::textEdited, &model_, &DictionaryAndSnippetsViewModel::setNewWord);
    // Return calls addWord directly, whatever the state of the button.
    connect(wordField_, &QLineEdit::returnPressed, &model_, &DictionaryAndSnippetsViewModel::addWord);
    connect(addWordButton_, &SymbolButton::clicked, &model_, &DictionaryAndSnippetsViewModel::addWord);

    chipArea_ = new QWidget(card);
    // Given a parent widget, the layout installs itself there; the rest of the class reaches it
    // through chipArea_->layout().
    new FlowLayout(8, chipArea_);
    column->addWidget(chipArea_);
    return card;
}

CardFrame* DictionaryAndSnippetsView::makeSnippetCard()
{
    auto* card = new CardFrame(cardLook(), this);
    // Kept as a member because showSnippets inserts and removes rows in this column later.
    snippetColumn_ = cardColumn(card);
    snippetColumn_->addWidget(title(EllowmarchL10n::tr("Voice Snippets & Shortcuts", "Sprachkürzel (Snippets)"), card));
    snippetColumn_->addWidget(explanation(
        EllowmarchL10n::tr("When you speak a trigger phrase, Ellowmarch automatically replaces it with your defined "
                           "template text.",
                           "Wenn du eine Trigger-Phrase sprichst (z. B. 'meine Signatur'), setzt Ellowmarch "
                           "automatisch den hinterlegten Text ein."),
        card));

    // Too narrow for both prompts and the button, the row puts the button below the fields.
    auto* input = new WrappingRow(8);
    triggerField_ = field(
        EllowmarchL10n::tr("Spoken trigger (e.g. 'my signature')", "Gesprochener Trigger (z. B. 'meine Signatur')"),
        input, card);
    expansionField_ =
        field(EllowmarchL10n::tr("Replacement text / template...", "Ergebnis-Text / Vorlage..."), input, card);
    addSnippetButton_ =
        new SymbolButton(EllowmarchL10n::tr("Create Shortcut", "Kürzel anlegen"), actionLook(true), card);
    input->addWidget(addSnippetButton_);
    snippetColumn_->addLayout(input);
    connect(triggerField_, &QLineEdit::textEdited, &model_, &DictionaryAndSnippetsViewModel::setNewTrigger);
    connect(expansionField_, &QLineEdit::textEdited, &model_, &DictionaryAndSnippetsViewModel::setNewExpansion);
    // Return adds the snippet from the replacement field; in the trigger field it is not
    // connected.
    connect(expansionField_, &QLineEdit::returnPressed, &model_, &DictionaryAndSnippetsViewModel::addSnippet);
    connect(addSnippetButton_, &SymbolButton::clicked, &model_, &DictionaryAndSnippetsViewModel::addSnippet);
    // Taken before the hint is added: title, explanation and input row make it 3, so the snippet
    // rows go between the input row and the hint. Something new placed above the rows has to be
    // added before this line.
    firstSnippetIndex_ = snippetColumn_->count();

    const ThemeColor hintFill = ThemeColor::of(Role::surfaceSubtle, 0.5);
    snippetHint_ = new CardFrame({hintFill, hintFill, 0, 8}, card);
    auto* hintRow = new QHBoxLayout(snippetHint_);
    hintRow->setContentsMargins(12, 12, 12, 12);
    hintRow->setSpacing(8);
    hintRow->addWidget(new SymbolLabel("text.bubble", 13, ThemeColor::of(Role::textSecondary, 0.6), snippetHint_));
    auto* hintText = new TextLabel(
        EllowmarchL10n::tr("No shortcuts yet. Example: Speak 'my signature' to automatically paste a full email "
                           "sign-off.",
                           "Noch keine Kürzel hinterlegt. Beispiel: Sprich 'meine Signatur', um automatisch deine "
                           "Grußformel einzufügen."),
        HubFont::system(12), ThemeColor::of(Role::textSecondary, 0.8), snippetHint_);
    hintText->setWordWrap(true);
    // The stretch gives the text the width beside the symbol, in which it wraps.
    hintRow->addWidget(hintText, 1);
    snippetColumn_->addWidget(snippetHint_);
    return card;
}

// Replaces all chips instead of comparing old and new, so the order on screen follows the model's.
void DictionaryAndSnippetsView::showWords()
{
    // chips() returns a separate vector, so taking chips out of the layout does not disturb the
    // loop.
    for (DictionaryChip* chip : chips()) {
        // Out of the layout at once, or chips() would still return the old chip next to the new
        // ones.
        chipArea_->layout()->removeWidget(chip);
        // Until its deletion the chip remains a child of the chip area and would still be painted
        // there.
        chip->hide();
        // The call may come from this chip's own removeRequested signal, by way of the model.
        // Deleting it directly would destroy an object whose code is still running, so deletion
        // waits for the event loop.
        chip->deleteLater();
    }
    for (const QString& word : model_.words()) {
        auto* chip = new DictionaryChip(word, chipArea_);
        connect(chip, &DictionaryChip::removeRequested, &model_, &DictionaryAndSnippetsViewModel::removeWord);
        chipArea_->layout()->addWidget(chip);
    }
}

void DictionaryAndSnippetsView::showSnippets()
{
    // Rows are retired like the chips in showWords, and for the same reason: a row's
    // deleteRequested can lead here.
    for (SnippetRow* row : snippetRows()) {
        snippetColumn_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // With firstSnippetIndex_ at 3, two snippets go to 3 and 4 and push the hint to 5. The old
    // rows must be gone by now, or they would end up between the new ones and the hint.
    int index = firstSnippetIndex_;
    for (const Snippet& snippet : model_.snippets()) {
        // The hint's parent is the snippet card, which so becomes the parent of the rows too.
        auto* row = new SnippetRow(snippet, snippetHint_->parentWidget());
        connect(row, &SnippetRow::deleteRequested, &model_, &DictionaryAndSnippetsViewModel::deleteSnippet);
        snippetColumn_->insertWidget(index++, row);
    }
    snippetHint_->setVisible(model_.snippets().empty());
}

// Brings the three fields and both buttons in line with the model, for example when it changes a
// field's text itself.
void DictionaryAndSnippetsView::showFields()
{
    for (auto [edit, text] : {std::pair{wordField_, model_.newWord()}, std::pair{triggerField_, model_.newTrigger()},
                              std::pair{expansionField_, model_.newExpansion()}}) {
        // setText moves the cursor to the end and clears the undo history. While the user types in
        // the middle of a word, the model already holds the same text, and the field must be left
        // alone.
        if (edit->text() != text)
            edit->setText(text);
    }
    // The model decides whether adding is possible; the view repeats no rule of its own.
    setActionEnabled(*addWordButton_, model_.canAddWord());
    setActionEnabled(*addSnippetButton_, model_.canAddSnippet());
}

// Returns the chips in layout order, which is the order of the model's words after showWords. The
// pointers hold until the next showWords, which schedules these chips for deletion.
std::vector<DictionaryChip*> DictionaryAndSnippetsView::chips() const
{
    std::vector<DictionaryChip*> result;
    QLayout* layout = chipArea_->layout();
    for (int index = 0; index < layout->count(); ++index) {
        if (auto* chip = qobject_cast<DictionaryChip*>(layout->itemAt(index)->widget()))
            result.push_back(chip);
    }
    return result;
}

std::vector<SnippetRow*> DictionaryAndSnippetsView::snippetRows() const
{
    std::vector<SnippetRow*> result;
    for (int index = 0; index < snippetColumn_->count(); ++index) {
        // The column also holds labels, the hint and the input row. For a nested layout widget()
        // is null, and qobject_cast turns null or another type into null, so just the snippet rows
        // remain.
        if (auto* row = qobject_cast<SnippetRow*>(snippetColumn_->itemAt(index)->widget()))
            result.push_back(row);
    }
    return result;
}

bool DictionaryAndSnippetsView::isSnippetHintShown() const
{
    // isHidden tells whether the hint itself was hidden. isVisible would also be false while the
    // tab or window around it is not shown.
    return !snippetHint_->isHidden();
}
