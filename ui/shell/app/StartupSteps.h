#pragma once

#include <QString>
#include <QtGlobal>

class PortableSettings;
class QSettings;

// The steps of the program's start that run before and around the application object.
void prepareProcessEnvironment();
// "General/appTheme" of the per-user native settings; 1 asks for pass-through scale factors.
int themePreRead(QSettings& nativeSettings);
void applyThemePreRead(QSettings& nativeSettings);
void dropQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
// The arguments after the program name, read as UTF-8 and joined with single blanks.
QString secondStartMessage(int argc, char** argv);
// The last data folder when it still holds the primary vault, else the chooser's
// choice; false when the chooser was cancelled.
bool settleDataFolder(PortableSettings& settings);
