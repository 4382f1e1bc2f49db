#pragma once

#include "utils/SecureString.h"

#include <QString>

#include <functional>
#include <vector>

// The cursor and selection of a text field; an empty selection is none.
struct Caret {
    int cursor = 0;
    int selectionStart = 0;
    int selectionEnd = 0;

    bool hasSelection() const { return selectionEnd > selectionStart; }
    bool operator==(const Caret& other) const
    {
        return cursor == other.cursor && selectionStart == other.selectionStart && selectionEnd == other.selectionEnd;
    }
    bool operator!=(const Caret& other) const { return !(*this == other); }
};

// The undo history of a hidden password field, kept over the secret's own units:
// the field's history would hold only stand-ins, and the field loses it whenever
// stand-ins are written over what was typed. Each edit is recorded in the steps a
// Qt Quick text input records for it, and undo and redo group those steps the way
// that input does, so that Ctrl+Z and Ctrl+Shift+Z change the secret exactly as
// they change the text of a plain field.
class EditHistory {
public:
    enum class Step : unsigned char {
        Separator,
        Insert,
        Remove, // Backspace
        Delete, // Delete
        RemoveSelection,
        DeleteSelection, // a selection removed with the cursor inside it
        SetSelection,
    };

    ~EditHistory();

    void clear();
    // The next step starts a new undo group.
    void separate() { separate_ = true; }
    // `now` is the caret when the step is recorded; a group break records it.
    void add(Step step, int position, char16_t unit, Caret now, int selectionStart = -1, int selectionEnd = -1);

    // Undoes or redoes one group on the secret and its stand-ins; `standIn` gives
    // the stand-in of a unit put back. Returns false when there is nothing to do.
    using StandIn = std::function<QChar(char16_t)>;
    bool undo(Kelvra::SecureWString& secret, QString& shown, Caret& caret, const StandIn& standIn);
    bool redo(Kelvra::SecureWString& secret, QString& shown, Caret& caret, const StandIn& standIn);

private:
    struct Record {
        Step step;
        int position;
        int selectionStart;
        int selectionEnd;
    };

    void push(const Record& record, char16_t unit);
    void dropRedo();

    std::vector<Record> records_;
    // The unit each record inserted or removed, beside it in secure memory.
    Kelvra::SecureWString units_;
    std::size_t done_ = 0;
    bool separate_ = false;
};
