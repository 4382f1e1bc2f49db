// The vault test helpers (temporary folders, the sqlcipher tool, fixture vaults).
#include "../vault/VaultTestSupport.cpp"
