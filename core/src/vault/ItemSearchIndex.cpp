/*
 * Answers word searches over items from folded texts held in memory. Reading gathers titles,
 * notes, field texts and attachment names as loose pieces, puts the items in uuid order, then
 * copies the pieces into two buffers, one plain and one sealed, where each item owns a consecutive
 * run. A search scans those runs through the end offsets kept beside the buffers. Each search also
 * leaves its result behind, so that a longer text of the same kind checks only the items found
 * before. Ranks in the sorted entries tie all this together, so the entries must not be reordered
 * once read.
 */
#include "vault/ItemSearchIndex.h"

#include "db/Statement.h"
#include "utils/Log.h"
#include "utils/SearchFolding.h"
#include "utils/StringUtils.h"
#include "vault/ItemSearchRequest.h"
#include "vault/ItemTables.h"

#include <algorithm>
#include <numeric>

namespace Kelvra {

using namespace ItemTables;

namespace {

constexpr const char* kTag = "ItemSearchIndex";
// Kinds of request whose last results are kept: the list, the trash and
// archive counts, and one more.
constexpr size_t kRecentKinds = 4;

// The place of a text among its item's texts. Sealed ones are the values of
// one-time-code seeds and of fields shown hidden: kept sealed, opened per search.
enum Kind : size_t { Title, Searched, Reserved, Name, SealedSearched, SealedReserved, Kinds };

// A text as read, before the texts are laid out item by item.
struct Piece {
    size_t key; // owner * Kinds + kind
    size_t offset;
    size_t length;
};

// Pieces share one growing buffer and are known by offset, which stays right when the buffer
// moves.
struct Pieces {
    SecureString texts;
    std::vector<Piece> list;

    void add(size_t owner, Kind kind, std::string_view text)
    {
        const size_t offset = texts.size();
        appendSearchFolded(text, texts);
        // The length is how far the buffer grew, that is, the length of the folded form and not of
        // the text passed in.
        list.push_back({owner * Kinds + kind, offset, texts.size() - offset});
    }
};

std::vector<SecureString> foldedWords(const std::string& text)
{
    std::vector<SecureString> words;
    for (const std::string& word : StringUtils::split(text, ' ', -1)) {
        words.emplace_back();
        appendSearchFolded(word, words.back());
    }
    return words;
}

// Whether one of the texts [first, last) of `texts` holds the needle; text k
// ends at ends[k] and starts where text k - 1 ends.
bool anyHolds(std::string_view texts, const std::vector<size_t>& ends, size_t first, size_t last,
              std::string_view needle)
{
    // Without texts even an empty needle finds nothing; this also keeps ends[last - 1] from being
    // read at last = 0.
    if (first == last)
        return false;
    if (needle.empty())
        return true;
    // Cutting the view here keeps matches out of the next item's texts. Every hit then lies before
    // ends[last - 1], which is what stops the walk over ends below.
    texts = texts.substr(0, ends[last - 1]);
    size_t from = first == 0 ? 0 : ends[first - 1];
    size_t text = first;
    for (;;) {
        const size_t hit = texts.find(needle, from);
        if (hit == std::string_view::npos)
            return false;
        // An empty text ends where the one before it does, so the <= steps over it as well.
        while (ends[text] <= hit)
            ++text;
        // With the texts "ab" and "cd", ends are 2 and 4. The needle "bc" hits at 1 and would end
        // at 3, past 2, so the search resumes at 2 and finds nothing.
        if (hit + needle.size() <= ends[text])
            return true;
        // A match that runs into the next text is none; nor is a later one starting in this text.
        from = ends[text];
    }
}

bool holds(const SecureString& text, const SecureString& part) { return text.find(part) != SecureString::npos; }

// Whether every item the later words find was found by the earlier ones: each
// earlier word lies inside a later one, and the earlier whole text (matched
// against attachment names) inside the later one.
bool narrows(const std::vector<SecureString>& earlier, const SecureString& earlierWhole,
             const std::vector<SecureString>& later, const SecureString& laterWhole)
{
    // Outside the Everything mode both whole texts are empty, and an empty text is found in every
    // other, so only the words decide there.
    if (!holds(laterWhole, earlierWhole))
        return false;
    // A text holding "bank" also holds "ban", so going from "ban" to "bank a" narrows. Going back
    // from "bank" to "ban" does not, as items without "bank" may now match.
    return std::all_of(earlier.begin(), earlier.end(), [&](const SecureString& word) {
        return std::any_of(later.begin(), later.end(), [&](const SecureString& longer) { return holds(longer, word); });
    });
}

} // namespace

std::unique_ptr<ItemSearchIndex> ItemSearchIndex::read(sqlite3* connection)
{
    std::unique_ptr<ItemSearchIndex> index(new ItemSearchIndex());
    std::vector<Entry>& entries = index->entries_;
    Pieces pieces;

    db::Statement items(connection, std::string("select uuid,title,note,trashed,archived,typeof(trashed)='integer' "
                                                "and typeof(archived)='integer' from ") +
                                        TABLE_ITEM + " where deleted=0");
    if (!items) {
        KLOG(LogDebug, kTag) << "the items cannot be read: " << items.errorText();
        return nullptr;
    }
    while (items.step() == db::Statement::Step::Row) {
        Entry entry;
        entry.uuid = items.text(0);
        entry.trashed = items.integer64(3);
        entry.archived = items.integer64(4);
        entry.stateKnown = items.integer(5) != 0;
        // The title piece is added even when the title is empty, so each item has exactly one; the
        // title-only search relies on that.
        pieces.add(entries.size(), Title, items.textView(1));
        pieces.add(entries.size(), Searched, items.textView(2));
        entries.push_back(std::move(entry));
    }

    // Items in uuid order, as the search answers; the pieces read so far follow them.
    std::vector<size_t> order(entries.size());
    // The pieces know their item by the position it was read at, so the sort works on positions.
    // For uuids read as c, a, b, order becomes 1, 2, 0 and its inverse rank 2, 0, 1: the title of
    // c moves from key 0 to key 12.
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return entries[a].uuid < entries[b].uuid; });
    std::vector<size_t> rank(entries.size());
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (size_t r = 0; r < order.size(); ++r) {
        rank[order[r]] = r;
        sorted.push_back(std::move(entries[order[r]]));
    }
    // This must come before the fields are read, since ownerOf does a binary search and hands out
    // ranks in the sorted list.
    entries = std::move(sorted);
    for (Piece& piece : pieces.list)
        piece.key = rank[piece.key / Kinds] * Kinds + piece.key % Kinds;

    // An item's fields are mostly written together, so a row's item is usually the last row's.
    size_t lastOwner = entries.size();
    // Returns entries.size() for a uuid not among the entries, such as that of a deleted item;
    // callers then drop the row.
    auto ownerOf = [&](std::string_view uuid) -> size_t {
        if (lastOwner != entries.size() && entries[lastOwner].uuid == uuid)
            return lastOwner;
        const auto it = std::lower_bound(entries.begin(), entries.end(), uuid, [](const Entry& e, std::string_view u) {
            return std::string_view(e.uuid) < u;
        });
        if (it == entries.end() || it->uuid != uuid)
            return entries.size();
        lastOwner = static_cast<size_t>(it - entries.begin());
        return lastOwner;
    };

    // The value of a password-type field is never read: the search passes it over.
    db::Statement fields(connection, std::string("select item_uuid,label,case when type not like '%password' then "
                                                 "value end,coalesce(item_field_uid not between 4000 and 4999,0),"
                                                 "coalesce(type='totp' or sensitive<>0,0) from ") +
                                         TABLE_ITEMFIELD + " where deleted=0");
    if (!fields) {
        KLOG(LogDebug, kTag) << "the fields cannot be read: " << fields.errorText();
        return nullptr;
    }
    while (fields.step() == db::Statement::Step::Row) {
        const size_t owner = ownerOf(fields.textView(0));
        if (owner == entries.size())
            continue;
        // A null uid makes the query's column 0, so such a field counts as Reserved.
        const Kind kind = fields.integer(3) != 0 ? Searched : Reserved;
        pieces.add(owner, kind, fields.textView(1));
        // Null here covers the password types, whose label is still searchable. A one-time-code
        // field with uid 4500 has its label put under Reserved and its value under SealedReserved.
        if (!fields.isNull(2))
            pieces.add(owner,
                       fields.integer(4) == 0 ? kind
                       : kind == Searched     ? SealedSearched
                                              : SealedReserved,
                       fields.textView(2));
    }

    db::Statement names(connection, std::string("select item_uuid,name from ") + TABLE_ATTACHMENT + " where deleted=0");
    // Unlike the two reads above, a failure here does not give up the index; it just holds no
    // attachment names.
    while (names && names.step() == db::Statement::Step::Row) {
        const size_t owner = ownerOf(names.textView(0));
        if (owner != entries.size())
            pieces.add(owner, Name, names.textView(1));
    }

    // Lays the texts out item by item and kind by kind (a counting sort).
    std::vector<size_t> starts(entries.size() * Kinds + 1, 0);
    for (const Piece& piece : pieces.list)
        ++starts[piece.key + 1];
    // Turns counts into bounds: the pieces of key k take the slots from starts[k] up to starts[k +
    // 1]. Keys 0, 1, 1, 3 give starts 0, 1, 3, 3, 4, so key 2 has an empty range.
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<size_t> placed(pieces.list.size());
    {
        // A copy is advanced because emit still needs starts as it is.
        std::vector<size_t> next(starts.begin(), starts.end() - 1);
        for (size_t i = 0; i < pieces.list.size(); ++i)
            placed[next[pieces.list[i].key]++] = i;
    }
    auto emit = [&](size_t owner, Kind kind, SecureString& into, std::vector<size_t>& ends) {
        for (size_t p = starts[owner * Kinds + kind]; p < starts[owner * Kinds + kind + 1]; ++p) {
            const Piece& piece = pieces.list[placed[p]];
            into.append(pieces.texts, piece.offset, piece.length);
            // An end is recorded for an empty text too, so text numbers keep matching the pieces.
            ends.push_back(into.size());
        }
    };
    index->arena_.reserve(pieces.texts.size());
    index->textEnds_.reserve(pieces.list.size());
    for (size_t r = 0; r < entries.size(); ++r) {
        Entry& e = entries[r];
        // The order of the emits makes the ranges that find() uses. With title = 10, a note, one
        // plain field with label and value, one such reserved field and one attachment give
        // reserved = 14, names = 16 and end = 17.
        e.title = index->textEnds_.size();
        emit(r, Title, index->arena_, index->textEnds_);
        emit(r, Searched, index->arena_, index->textEnds_);
        e.reserved = index->textEnds_.size();
        emit(r, Reserved, index->arena_, index->textEnds_);
        e.names = index->textEnds_.size();
        emit(r, Name, index->arena_, index->textEnds_);
        e.end = index->textEnds_.size();
        e.sealed = index->sealedEnds_.size();
        emit(r, SealedSearched, index->sealed_, index->sealedEnds_);
        e.sealedReserved = index->sealedEnds_.size();
        emit(r, SealedReserved, index->sealed_, index->sealedEnds_);
        e.sealedEnd = index->sealedEnds_.size();
    }
    // Sealing works in place and waits for the last value, since the whole buffer is sealed, and
    // later opened, in one pass. The length does not change, so sealedEnds_ holds for both forms.
    if (!index->seal_.apply(index->sealed_.data(), index->sealed_.size())) {
        KLOG(LogDebug, kTag) << "no key to seal the hidden values";
        return nullptr;
    }
    return index;
}

std::vector<uint32_t> ItemSearchIndex::candidates(const UuidList& uuids) const
{
    std::vector<uint32_t> ranks;
    ranks.reserve(uuids.size());
    for (const std::string& uuid : uuids) {
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), uuid,
                                         [](const Entry& e, const std::string& u) { return e.uuid < u; });
        if (it != entries_.end() && it->uuid == uuid)
            ranks.push_back(static_cast<uint32_t>(it - entries_.begin()));
    }
    // Rank order is uuid order, so sorting here gives a sorted answer, and dropping repeats lists
    // an item once even if the request names it twice.
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    return ranks;
}

// Everything in the request but its text must agree. The pointer is good only until recent_ next
// changes, and a new entry has no words, which tells find() that there is nothing to narrow.
ItemSearchIndex::Recent* ItemSearchIndex::recentFor(const ItemSearchRequest& request)
{
    for (Recent& recent : recent_)
        if (recent.mode == request.mode && recent.trashed == request.trashed && recent.archived == request.archived &&
            recent.reservedFields == request.reservedFields && recent.itemUuids == request.itemUuids)
            return &recent;
    // The entry dropped is the one created first, however recently it was used.
    if (recent_.size() == kRecentKinds)
        recent_.erase(recent_.begin());
    Recent recent;
    recent.mode = request.mode;
    recent.trashed = request.trashed;
    recent.archived = request.archived;
    recent.reservedFields = request.reservedFields;
    recent.itemUuids = request.itemUuids;
    recent_.push_back(std::move(recent));
    return &recent_.back();
}

ItemSearchIndex::UuidList ItemSearchIndex::find(const ItemSearchRequest& request)
{
    const bool everything = request.mode == ItemSearchRequest::Everything;
    std::vector<SecureString> words = foldedWords(request.text);
    // Without this, all_of over no words would be true for every item in the requested state.
    if (words.empty())
        return {};
    // Mode 1 also finds an item by an attachment name holding the whole text.
    SecureString whole;
    if (everything)
        appendSearchFolded(request.text, whole);

    // The hidden values are opened once some item needs them, and only while this search runs.
    SecureString opened;
    bool open = false;
    auto hidden = [&]() -> std::string_view {
        if (!open) {
            // Set before the attempt, so that a failure is not repeated for each further item.
            open = true;
            // Opening works on a copy; the member stays sealed.
            opened = sealed_;
            if (!seal_.apply(opened.data(), opened.size())) {
                KLOG(LogDebug, kTag) << "the hidden values do not open";
                // Zeros of the same length keep sealedEnds_ valid, while ordinary words find
                // nothing in them.
                opened.assign(opened.size(), '\0');
            }
        }
        return {opened.data(), opened.size()};
    };
    const std::string_view texts(arena_.data(), arena_.size());
    auto matches = [&](const Entry& e) {
        if (!e.stateKnown || e.trashed != request.trashed || e.archived != request.archived)
            return false;
        if (everything && anyHolds(texts, textEnds_, e.names, e.end, whole))
            return true;
        // One text for a title search; otherwise up to the attachment names, or up to the reserved
        // fields when those are left out.
        const size_t last = !everything ? e.title + 1 : request.reservedFields ? e.names : e.reserved;
        const size_t sealedLast = request.reservedFields ? e.sealedEnd : e.sealedReserved;
        // Each word may be found in a different text. The plain texts are tried first, so the
        // hidden values are opened only for a word they lack and an item that has sealed values in
        // range.
        return std::all_of(words.begin(), words.end(), [&](const SecureString& word) {
            return anyHolds(texts, textEnds_, e.title, last, word) ||
                   (everything && e.sealed != sealedLast &&
                    anyHolds(hidden(), sealedEnds_, e.sealed, sealedLast, word));
        });
    };

    Recent& recent = *recentFor(request);
    std::vector<uint32_t> found;
    // The uuids asked for were compared by recentFor(), so the earlier result already respects
    // them.
    if (!recent.words.empty() && narrows(recent.words, recent.whole, words, whole)) {
        for (const uint32_t r : recent.found)
            if (matches(entries_[r]))
                found.push_back(r);
    } else if (request.itemUuids.empty()) {
        for (size_t r = 0; r < entries_.size(); ++r)
            if (matches(entries_[r]))
                found.push_back(static_cast<uint32_t>(r));
    } else {
        for (const uint32_t r : candidates(request.itemUuids))
            if (matches(entries_[r]))
                found.push_back(r);
    }

    UuidList uuids;
    uuids.reserve(found.size());
    for (const uint32_t r : found)
        uuids.push_back(entries_[r].uuid);
    // Stored only now, because matches() refers to words and whole and the narrowing loop reads
    // the old result. An empty result is kept too: a narrower text then has no item to check.
    recent.words = std::move(words);
    recent.whole = std::move(whole);
    recent.found = std::move(found);
    return uuids;
}

} // namespace Kelvra
