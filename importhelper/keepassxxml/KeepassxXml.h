#pragma once

#include "keepass/KeePass.h"

namespace ImportHelper {

// The KeePassX XML export: the KeePass 2 layout without field history.
class KeepassxXml : public KeePass {
public:
    KeepassxXml() : KeePass(false) {}
};

} // namespace ImportHelper
