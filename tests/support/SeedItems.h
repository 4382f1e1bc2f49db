#pragma once
// What a program test's seed child stores before the program opens its data folder: the primary
// vault and items in the shape the item commands take them.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class CommandProcessorUI;

namespace SeedItems {

// A login of a seeded vault; note and one-time-code key empty when it has none.
struct Login {
    const char* uuid;
    const char* title;
    const char* username;
    const char* password;
    const char* url;
    const char* note;
    const char* oneTimeKey;
};

// Configures the core on `data` with the catalogues in that folder and creates the primary vault
// there; 0 when done, else the step that failed (3 or 4).
int newPrimaryVault(const CommandProcessorUI& bridge, const QString& data, const char* password,
                    const QString& catalogues);

// A field, its value protected by the bridge.
QJsonObject field(const CommandProcessorUI& bridge, int uid, const char* label, const char* type, const QString& value,
                  int order);

// An item of that template and category with these fields.
QJsonObject item(const QString& uuid, const char* templateName, const char* category, const QString& title,
                 const QJsonArray& fields, const QString& vault = "primary");

// The login with its user name, password and website, its one-time code and its note.
QJsonObject login(const CommandProcessorUI& bridge, const Login& login, const QString& vault = "primary");

QJsonObject send(const CommandProcessorUI& bridge, const char* type, const char* action, const QJsonObject& data,
                 const QString& vault = "primary");

// Adds the item with these tags; the core's refusal goes to stderr.
bool add(const CommandProcessorUI& bridge, const QJsonObject& item, const QJsonArray& tags = QJsonArray(),
         const QString& vault = "primary");

} // namespace SeedItems
