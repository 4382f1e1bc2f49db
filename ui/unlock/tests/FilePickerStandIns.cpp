/*
 * Lets a test script the choosers' answers through statics, and checks how the unlock screen
 * opened its chooser.
 */
#include "FilePickerStandIns.h"

#include "unlock/auth/LoginAuthManager.h"

QString ScriptedFilePicker::answer;
bool ScriptedFilePicker::sawWindowOpen = false;
LoginAuthManager* ScriptedFilePicker::manager = nullptr;
QString SettingsFilePicker::answer;

QString ScriptedFilePicker::selectFile(bool /*savePath*/)
{
    sawWindowOpen = manager && manager->externalWindowOpened();
    // Any other filter list gives a text that is no path, so the mistake shows in the result.
    return filters_ == QStringList{"Kelvra Keyfile (*.kelvrakey)"} ? answer : QString("wrong filter");
}
