/*
 * Gives the screens, models and bridge one set of named states and choices. Q_ENUM puts the names
 * and values into the class's meta-object, so Qt code can look them up by name as well as by
 * number. The enums are unscoped, so their enumerators share the class scope and no two of them
 * may have the same name.
 */
#pragma once

#include <QMetaType>
#include <QObject>

// The enumerations shared by the models, the command bridge and the screens.
class KelvraEnum : public QObject {
    Q_OBJECT
public:
    enum VaultState { VaultState_None = 0, VaultState_Locked = 1, VaultState_Ready = 2 };
    Q_ENUM(VaultState)

    enum HelperState {
        HelperState_None = 0,
        HelperState_Authorizing = 1,
        HelperState_Pairing = 2,
        HelperState_Adding = 3,
        HelperState_Updating = 4,
        HelperState_Ready = 5,
        HelperState_ChangingPassword = 6,
        HelperState_AddUrlToExistingItem = 7,
        HelperState_UpdatingPassword = 8,
        HelperState_ConfirmUpdatePassword = 9,
        HelperState_ExtensionOldWarning = 10,
        HelperState_SophosAntivirusWarning = 11,
        HelperState_ShowPwgGenerator = 12
    };
    Q_ENUM(HelperState)

    enum SortType {
        SortType_Alphabetically = 0,
        SortType_Url = 1,
        SortType_CreatedTime = 2,
        SortType_ModifiedTime = 3,
        SortType_LastUsed = 4,
        SortType_UsageCount = 5,
        SortType_Initial = 6,
        SortType_PasswordStrength = 7,
        // Not zero, unlike the None of the state enums: a zero-initialised SortType reads as
        // SortType_Alphabetically.
        SortType_None = 8
    };
    Q_ENUM(SortType)

    enum SearchOptions { SearchOption_TitleOnly = 0, SearchOption_AllFields = 1, SearchOption_Passwords = 2 };
    Q_ENUM(SearchOptions)

    enum SidebarSelectionType {
        // Numbering starts at 1, so a value of 0 matches no selection type.
        SidebarSelection_AllItems = 1,
        SidebarSelection_Favorites = 2,
        SidebarSelection_Categories = 3,
        SidebarSelection_Folders = 4,
        SidebarSelection_Audit = 5,
        SidebarSelection_TOTP = 6,
        SidebarSelection_Trash = 7,
        SidebarSelection_Attachment = 8,
        SidebarSelection_Section = 9,
        SidebarSelection_Archived = 10
    };
    Q_ENUM(SidebarSelectionType)

    enum ShareImporterState {
        ShareImporterStateNone = 0,
        ShareImporterAskPassPhrase = 1,
        ShareImporterAddOrUpdateItem = 2,
        ShareImporterAddItem = 3,
        ShareImporterLinkInvalid = 4,
        ShareImporterFileInvalid = 5
    };
    Q_ENUM(ShareImporterState)

    enum RefreshReason {
        // Takes the plain name None for the whole class, which is why the other enums need a
        // prefix on theirs.
        None = 0,
        MasterReload = 1,
        SearchTextChanged = 2,
        SidebarSelectionChanged = 3,
        Synced = 4,
        VaultChanged = 5,
        ReloadWithPreserverSelection = 6,
        SidebarCountForUUID = 7,
        ReloadWithPreserverDetailPage = 8
    };
    Q_ENUM(RefreshReason)

    explicit KelvraEnum(QObject* parent = nullptr);
};

// Must stand outside the class, because it specialises a Qt template at global scope.
Q_DECLARE_METATYPE(KelvraEnum::RefreshReason)
