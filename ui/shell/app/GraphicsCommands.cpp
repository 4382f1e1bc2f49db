/*
 * Changes one graphics setting in the user's native settings store, writes it out, then optionally
 * announces the quit and requests it.
 */
#include "shell/app/GraphicsCommands.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QSettings>

void applyGraphicsCommand(int command, bool quitAfterGraphicsChange)
{
    if (command < 1 || command > 4)
        return;
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(), "Kelvra");
    switch (command) {
    case 1:
        // An absent value reads as "default", so the first toggle stores "software" and the next
        // removes the key again.
        if (store.value("Graphics/opengl", "default").toString() != "default")
            store.remove("Graphics/opengl");
        else
            store.setValue("Graphics/opengl", "software");
        break;
    case 2:
        store.remove("Graphics/scale");
        break;
    case 3:
        store.setValue("Graphics/scale", "floor");
        break;
    case 4:
        store.setValue("Graphics/scale", "ceil");
        break;
    }
    // Written out now, before the message box and the quit.
    store.sync();
    if (quitAfterGraphicsChange) {
        QMessageBox::information(nullptr, "Kelvra", "The application will now quit.\nYou need to start it again.");
        QCoreApplication::quit();
    }
}
