/*
 * Only the constructor lives here, handing ownership to the QObject parent.
 */
#include "shell/enums/KelvraEnum.h"

KelvraEnum::KelvraEnum(QObject* parent) : QObject(parent) {}
