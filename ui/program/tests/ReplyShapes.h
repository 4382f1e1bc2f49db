#pragma once

#include "ScriptedReplyLog.h"

#include <QJsonValue>
#include <QStringList>

namespace Shell {
class CoreEntry;
}

// Where the shape of a scripted reply (ScriptedReplyLog::shapeOf) departs from
// the shape of the real core's reply to the same request: a key that one reply has
// and the other lacks (an empty object included), another value type, or a text that
// one side protects and the other does not. Each difference names its key as a path
// ("item.fields[].value"): a program is told every key the core tells, read or not.
// An element of a scripted array is held against the real element it matches best;
// real elements that no scripted one stands for are no difference. A scripted array or object with elements where the
// real one is empty is a difference of its own (kEmptyInTheRealReply): the real core may hold nothing there in the
// replay's state, or never produce such elements.
QStringList shapeDifferences(const QJsonValue& scripted, const QJsonValue& real, const QString& path = QString());

extern const QString kEmptyInTheRealReply;
// The ends of a difference of a key that only one reply has.
extern const QString kNotInTheRealReply;
extern const QString kNotInTheScriptedReply;

// The real core's reading of a protected text. The core reads any text, and what it did not
// protect as empty: a protected text is whole blocks in hex that read as text (a random text
// passes the cipher's padding check now and then), or the one block of an empty text.
ScriptedReplyLog::Unprotect protectedByTheCore(Shell::CoreEntry& core);
