#include "unlock/secret/EditHistory.h"

#include "utils/SecureMemory.h"

namespace {

using Step = EditHistory::Step;

// Steps of a single keystroke's kind, as opposed to those of a selection.
bool isPlain(Step step) { return step < Step::RemoveSelection; }

// A group of undone steps ends before an earlier step of another plain kind; the
// steps of a removed selection stay with what replaced it up to their separator.
bool undoStopsBefore(Step undone, Step earlier)
{
    // With Insert, Insert, Remove recorded, the first undo takes back the Remove alone and the
    // next one both Inserts.
    return earlier != undone && isPlain(earlier) && (isPlain(undone) || earlier == Step::Separator);
}

bool redoStopsBefore(Step redone, Step later)
{
    // A separator is redone along with the group before it, so the next redo starts on a real
    // step.
    return later != redone && isPlain(redone) && later != Step::Separator &&
           (isPlain(later) || redone == Step::Separator);
}

Caret selectionOrNone(int cursor, int start, int end)
{
    // The default of -1 for both ends gives no selection: cursor 4 becomes {4, 4, 4}, while start
    // 1 and end 4 are kept.
    if (start >= 0 && end > start)
        return {cursor, start, end};
    return {cursor, cursor, cursor};
}

} // namespace

EditHistory::~EditHistory() { clear(); }

void EditHistory::clear()
{
    records_.clear();
    // Clearing alone would leave the characters in the buffer, so they are overwritten first.
    Kelvra::secureZero(&units_[0], units_.size() * sizeof(char16_t));
    units_.clear();
    done_ = 0;
    separate_ = false;
}

void EditHistory::dropRedo()
{
    if (done_ >= records_.size())
        return;
    records_.resize(done_);
    Kelvra::secureZero(&units_[done_], (units_.size() - done_) * sizeof(char16_t));
    units_.resize(done_);
}

void EditHistory::push(const Record& record, char16_t unit)
{
    dropRedo();
    records_.push_back(record);
    units_.push_back(unit);
    ++done_;
}

void EditHistory::add(Step step, int position, char16_t unit, Caret now, int selectionStart, int selectionEnd)
{
    // An undo can stop right after a separator; that one then serves the new group and no second
    // is added. Nor is a separator ever the first record.
    if (separate_ && done_ > 0 && records_[done_ - 1].step != Step::Separator)
        push({Step::Separator, now.cursor, now.selectionStart, now.selectionEnd}, 0);
    separate_ = false;
    push({step, position, selectionStart, selectionEnd}, unit);
}

bool EditHistory::undo(Kelvra::SecureWString& secret, QString& shown, Caret& caret, const StandIn& standIn)
{
    if (done_ == 0)
        return false;
    caret = {caret.cursor, caret.cursor, caret.cursor};
    while (done_ > 0) {
        // done_ is lowered first, so it is now the index of this record and of its unit.
        const Record record = records_[--done_];
        const auto at = static_cast<std::size_t>(record.position);
        switch (record.step) {
        case Step::Separator:
            // Skips the stop check below, so a separator does not use up an undo by itself.
            continue;
        case Step::Insert:
            secret.erase(at, 1);
            shown.remove(record.position, 1);
            caret = {record.position, record.position, record.position};
            break;
        case Step::SetSelection:
            caret = selectionOrNone(record.position, record.selectionStart, record.selectionEnd);
            break;
        case Step::Remove:
        case Step::RemoveSelection:
        case Step::Delete:
        case Step::DeleteSelection: {
            const char16_t unit = units_[done_];
            secret.insert(at, 1, unit);
            shown.insert(record.position, standIn(unit));
            // Backspace leaves the cursor after what it put back, Delete before it.
            const bool after = record.step == Step::Remove || record.step == Step::RemoveSelection;
            const int cursor = record.position + (after ? 1 : 0);
            caret = {cursor, cursor, cursor};
            break;
        }
        }
        if (done_ > 0 && undoStopsBefore(record.step, records_[done_ - 1].step))
            break;
    }
    // What is typed after an undo gets a group of its own.
    separate_ = true;
    return true;
}

bool EditHistory::redo(Kelvra::SecureWString& secret, QString& shown, Caret& caret, const StandIn& standIn)
{
    if (done_ >= records_.size())
        return false;
    caret = {caret.cursor, caret.cursor, caret.cursor};
    while (done_ < records_.size()) {
        const Record record = records_[done_];
        const char16_t unit = units_[done_];
        ++done_;
        const auto at = static_cast<std::size_t>(record.position);
        switch (record.step) {
        case Step::Insert:
            secret.insert(at, 1, unit);
            shown.insert(record.position, standIn(unit));
            caret = {record.position + 1, record.position + 1, record.position + 1};
            break;
        case Step::Remove:
        case Step::RemoveSelection:
        case Step::Delete:
        case Step::DeleteSelection:
            secret.erase(at, 1);
            shown.remove(record.position, 1);
            caret = selectionOrNone(record.position, record.selectionStart, record.selectionEnd);
            break;
        case Step::Separator:
        case Step::SetSelection:
            caret = selectionOrNone(record.position, record.selectionStart, record.selectionEnd);
            break;
        }
        // done_ has already moved past this record and points at the next one to redo.
        if (done_ < records_.size() && redoStopsBefore(record.step, records_[done_].step))
            break;
    }
    return true;
}
