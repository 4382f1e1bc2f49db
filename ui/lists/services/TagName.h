#pragma once

#include <QString>

// A tag name as it is stored: blanks simplified, commas dropped, every run of
// colons with blanks around it one colon, one colon at either end dropped.
QString normaliseTagName(const QString& name);
