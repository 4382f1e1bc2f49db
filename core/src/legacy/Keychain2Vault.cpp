// Former-generation cards, favourites, watch marks, folders, attachments and
// generated passwords into a vault.
#include "legacy/Keychain2Vault.h"

#include "favicon/FaviconController.h"
#include "legacy/Keychain4.h"
#include "legacy/LegacyAttachment.h"
#include "legacy/Zezezado5.h"
#include "notify/ServiceHooks.h"
#include "records/Item.h"
#include "records/LegacyIconMap.h"
#include "records/Template.h"
#include "records/TemplateCatalog.h"
#include "utils/Clock.h"
#include "utils/DomainOfUrl.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "vault/ItemManager.h"
#include "vault/PasswordGenerator.h"
#include "vault/Vault.h"

#include <algorithm>
#include <cctype>

namespace Kelvra {
namespace Keychain2Vault {

namespace {

// The reserved folder whose card links stand for watch marks: convertKeychain turns them into the
// wearable flag of Version 5 items.
constexpr const char* kWatchFolder = "watch-folder-uuid";

// The item store seals field values with the item uuid's 16 bytes as
// additional data: a card whose uuid is no UUID text cannot become an item.
bool isUuidText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // One comparison checks both ways: a dash position must hold '-' and no other position
        // may. A '-' at index 9 is therefore refused, as is a hex digit at index 8. The cast
        // matters because isxdigit is undefined for negative char values.
        if (dash != (text[i] == '-') || (!dash && !std::isxdigit(static_cast<unsigned char>(text[i]))))
            return false;
    }
    return true;
}

bool beginsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool contains(const std::vector<std::int32_t>& list, std::int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

void clearLabels(Item& item)
{
    // Drops the template's own labels, so a field shows a label only if the card supplies one;
    // fields the card does not fill stay unlabelled.
    for (auto& field : item.fields)
        field->label.clear();
}

void copyHistory(const LegacyCardField& from, ItemField& to)
{
    // The entries are rebuilt, not shared, because the card's field is erased soon after while the
    // item lives on.
    for (const auto& entry : from.history)
        to.addHistory(std::make_unique<FieldHistoryEntry>(makeSecureString(entry->value.c_str()), entry->updateTime));
}

std::unique_ptr<ItemField> extraField(const LegacyCardField& from, const std::string& itemUuid, std::int32_t order,
                                      const std::vector<std::int32_t>& watch)
{
    auto field = std::make_unique<ItemField>(
        itemUuid, from.uid, from.label, from.type, std::make_unique<SecureString>(*from.value), from.deleted ? 1 : 0,
        from.sensitive ? 1 : 0, 1, from.updateTime, from.updateTime, order, contains(watch, from.uid) ? 1 : 0, 0, 0);
    copyHistory(from, *field);
    return field;
}

// The item's fields in the template's order, each made from its template field.
std::unique_ptr<Item> itemFromTemplate(const Template& shape, const LegacyCard& card, const std::string& vaultUuid)
{
    auto item =
        std::make_unique<Item>(card.uuid, vaultUuid, card.createdTime, card.updateTime, card.updateTime, card.title,
                               card.subtitle, makeSecureString(card.note.c_str()), Icon(), 0, card.trashed ? 1 : 0, 0,
                               card.autoSubmit ? 1 : 0, card.category, card.templateType, 0, 0, 0);
    // These fields hold what the template defines; the callers then lay the card's values over
    // them.
    for (const auto& templateField : shape.fields)
        item->fields.push_back(std::make_unique<ItemField>(templateField, card.uuid));
    clearLabels(*item);
    return item;
}

// Card fields no template field took: appended from the highest order on.
void appendLeftovers(Item& item, const LegacyCard& card, const std::vector<std::int32_t>& watch)
{
    // With template orders up to 5, two leftovers get 5 and 6; if the template has no fields,
    // numbering starts at 1.
    std::int32_t order = 1;
    for (const auto& field : item.fields)
        order = std::max(order, field->order);
    for (const auto& left : card.fields)
        item.fields.push_back(extraField(*left, card.uuid, order++, watch));
}

void setLegacyIcon(Item& item, std::int32_t iconId)
{
    Icon icon;
    icon.type = Icon::BuiltIn;
    icon.file = legacyIconName(iconId);
    // Reads the item's first url field, so this must run after the card's values and leftovers are
    // in place. Without a usable url the icon keeps its built-in name and no favicon domain.
    const ItemField& url = item.getFirstFieldOfType("url");
    if (url.isValid() && url.value)
        icon.fav = domainOfUrl(std::string(url.value->c_str(), url.value->size()), true);
    item.icon = icon;
}

} // namespace

// Fills the login template by field type, not by uid as convertCard does. Each card field that is
// used leaves the card, so a second template field of the same type takes another one, and
// whatever remains is appended as extra fields.
std::unique_ptr<Item> convertLoginCard(LegacyCard& card, const std::string& vaultUuid)
{
    const auto shape = TemplateCatalog::instance().getTemplate("login.default");
    if (!shape)
        return nullptr;
    auto item = itemFromTemplate(*shape, card, vaultUuid);
    for (auto& field : item->fields) {
        // Searches from the end, so the last card field of a type is taken first. With two
        // password fields A and B and one password field in the template, B fills it and A becomes
        // a leftover.
        for (auto i = card.fields.size(); i-- > 0;) {
            const LegacyCardField& from = *card.fields[i];
            // Fields with a uid above 4999 do not fill a template field, even when the type fits;
            // appendLeftovers adds them with their own uid and label.
            if (from.type != field->type || from.uid > 4999)
                continue;
            field->label = from.label;
            field->value = std::make_unique<SecureString>(*from.value);
            field->deleted = from.deleted ? 1 : 0;
            field->updatedAt = from.updateTime;
            field->valueUpdatedAt = from.updateTime;
            field->sensitive = from.sensitive ? 1 : 0;
            copyHistory(from, *field);
            // `from` refers into the erased element, so everything must be copied out before this
            // line. The break keeps it to one card field for each template field.
            card.fields.erase(card.fields.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    appendLeftovers(*item, card, card.watchFieldUids);
    setLegacyIcon(*item, card.iconId);
    return item;
}

// Uses up the card: its type, labels and fields may be changed or removed on the way. A login type
// of Version 4 or older goes to convertLoginCard unless it ends in "imported"; a type with a
// template is filled by uid; any other keeps the card's fields as they are.
std::unique_ptr<Item> convertCard(LegacyCard& card, std::int32_t version, const std::string& vaultUuid)
{
    if (version < 5)
        card.removeSeparatorFields();
    if (card.category == "import")
        card.category = "uncategorized";
    std::string type = card.templateType;
    if (version <= 4) {
        // Only the part before the dot changes: "cards.club" becomes "misc.club".
        if (beginsWith(type, "cards."))
            type = "misc" + type.substr(type.find('.'));
        // Folds the card kinds into one template: "creditcard.gold" becomes "creditcard.default",
        // while "creditcard.imported" stays.
        if (beginsWith(type, "creditcard") && !endsWith(type, "imported"))
            type = "creditcard.default";
        if (beginsWith(type, "login") && !endsWith(type, "imported")) {
            // Written back to the card because itemFromTemplate copies the item's type from there,
            // not from the local `type`.
            card.templateType = "login.default";
            if (version == 2 || version == 3)
                card.clearFieldLabels();
            card.makeSubtitle();
            return convertLoginCard(card, vaultUuid);
        }
        card.templateType = type;
        card.makeSubtitle();
    }
    const std::vector<std::int32_t> watch = card.watchFieldUids;
    const auto shape = TemplateCatalog::instance().getTemplate(type);
    if (shape) {
        // Cleared before any field is copied, so template fields and leftovers of these versions
        // both end up without labels.
        if (version == 2 || version == 3)
            card.clearFieldLabels();
        auto item = itemFromTemplate(*shape, card, vaultUuid);
        for (auto& field : item->fields) {
            LegacyCardField& from = card.findField(field->uid);
            // No card field has this uid: the template's field stays as it is and is only dated
            // with the card's update time.
            if (!from.valid) {
                field->updatedAt = card.updateTime;
                continue;
            }
            field->label = from.label;
            field->value = std::make_unique<SecureString>(*from.value);
            field->deleted = from.deleted ? 1 : 0;
            // The card's type wins over the template's here, since the match was made by uid and
            // the two may differ.
            field->type = from.type;
            field->updatedAt = from.updateTime;
            field->valueUpdatedAt = from.updateTime;
            field->sensitive = from.sensitive ? 1 : 0;
            field->wearable = contains(watch, from.uid) ? 1 : 0;
            copyHistory(from, *field);
            // Taken out so that appendLeftovers does not add the same field a second time.
            card.removeField(from.uid);
        }
        appendLeftovers(*item, card, watch);
        setLegacyIcon(*item, card.iconId);
        return item;
    }
    // No template is known for the type: the item keeps the card's type, and its fields keep their
    // sequence, three of them getting the orders 1, 2 and 3.
    auto item = std::make_unique<Item>(card.uuid, vaultUuid, card.updateTime, card.updateTime, card.updateTime,
                                       card.title, card.subtitle, makeSecureString(card.note.c_str()), Icon(), 0,
                                       card.trashed ? 1 : 0, card.deleted ? 1 : 0, card.autoSubmit ? 1 : 0,
                                       card.category, card.templateType, 0, 0, 0);
    std::int32_t order = 1;
    for (const auto& from : card.fields)
        item->fields.push_back(extraField(*from, card.uuid, order++, watch));
    setLegacyIcon(*item, card.iconId);
    return item;
}

std::unique_ptr<Item> itemFromCardJson(const SecureMemory::ByteArray* json, const std::string& vaultUuid)
{
    LegacyCard card;
    if (!card.readJson(json))
        return nullptr;
    // Passing 5 skips the separator removal, the type renaming, the clearing of labels and the
    // login path, which are for older versions.
    return convertCard(card, 5, vaultUuid);
}

// Works in stages whose order matters: all cards are converted in memory, attachments are read,
// the items are stored together, and then folders, attachments and generated passwords follow, so
// links and attachments come after the items they name. A version outside 1 to 5 leaves the vault
// untouched.
void convertKeychain(Keychain& keychain, Vault& vault)
{
    const std::int32_t version = keychain.getVersion();
    if (version < 1 || version > 5)
        return;
    std::vector<std::unique_ptr<Item>> items;
    std::set<std::string> itemUuids;
    for (const auto& uuid : keychain.getCardUuids()) {
        auto card = keychain.getCard(uuid);
        // Trashed, deleted and unreadable cards are left behind; their attachments are skipped
        // later because the uuid does not reach `itemUuids`.
        if (!card || card->trashed || card->deleted)
            continue;
        if (!isUuidText(card->uuid)) {
            KLOG(LogDebug, "Keychain2Vault") << "card skipped: its uuid is no UUID text";
            continue;
        }
        auto item = convertCard(*card, version, vault.getUUID());
        if (!item) {
            KLOG(LogDebug, "Keychain2Vault") << "item can not be read from keychain or may be any other issue.";
            continue;
        }
        if (version >= 3) {
            const auto favorites = keychain.getFavoriteUuids();
            if (std::find(favorites.begin(), favorites.end(), uuid) != favorites.end())
                item->favorite = 1;
        }
        if (version == 5) {
            const auto watched = keychain.getFolderCardUuids(kWatchFolder);
            if (std::find(watched.begin(), watched.end(), uuid) != watched.end())
                item->wearable = 1;
        }
        // The site's image and favicon domain now; the lookup is queued once below.
        FaviconController::instance().fetchFavUrlForItem(*item, true);
        // Must come before the move, which leaves `item` null. convertAttachments uses the set to
        // decide which attachments belong to a converted card.
        itemUuids.insert(item->uuid);
        items.push_back(std::move(item));
    }
    // Read before anything is stored: metadata that is no JSON throws here
    // and leaves the vault as it was.
    std::vector<std::unique_ptr<LegacyAttachment>> attachments;
    if (version == 5)
        attachments = keychain.getAttachments();
    // Site icons of the new items are looked up later, off this thread.
    callHook(serviceHooks().queueFavUrlFetch, "queueFavUrlFetch", 6, nlohmann::json::object());
    KLOG(LogDebug, "Keychain2Vault") << "cards converted:" << static_cast<int>(items.size());
    {
        // Held for this store alone: convertFolderTree and convertAttachments each take the lock
        // themselves. A failed store is logged and the later stages still run.
        auto guard = vault.lock();
        if (!vault.addItems(std::move(items))) {
            KLOG(LogDebug, "Keychain2Vault") << "the converted items could not be stored"
                                             << (vault.itemManager() ? vault.itemManager()->lastError() : "");
        }
    }
    if (version >= 3) {
        // An empty parent lists the top-level folders; each call then walks down its own tree.
        for (const auto& folder : keychain.getChildFolders(""))
            convertFolderTree(*folder, keychain, vault);
    }
    if (version == 5) {
        // Takes and releases the vault's lock inside, before the guard below takes it for the
        // password history.
        convertAttachments(attachments, itemUuids, vault);
        auto guard = vault.lock();
        if (PasswordGenerator* generator = vault.passwordGenerator()) {
            for (const auto& record : keychain.getPasswordHistory())
                generator->addPasswordHistory(*record);
        }
    }
}

bool convertLegacyDatabase(const std::string& path, const SecureString& password, const std::shared_ptr<Vault>& vault)
{
    if (!vault)
        return false;
    std::unique_ptr<Keychain> keychain;
    // The file itself decides the reader: plain SQLite goes to Keychain4, anything else to
    // Zezezado5. Both give null if the file cannot be opened with this password, and the vault is
    // then not touched.
    if (Utility::isPlainSQLiteFile(path))
        keychain = Keychain4::open(path, password);
    else
        keychain = Zezezado5::open(path, password);
    if (!keychain)
        return false;
    convertKeychain(*keychain, *vault);
    auto guard = vault->lock();
    vault->setPasswordChangeMeta(0, "");
    vault->markDirty(62, false);
    // The vault takes over the newest card time of the former file. This queries the file's
    // connection, so close() has to come after it.
    vault->setLastModifiedTime(keychain->getLastUpdateTime());
    keychain->close();
    return true;
}

} // namespace Keychain2Vault
} // namespace Kelvra
