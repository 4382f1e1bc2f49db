# One line per golden case: add_golden_test(<name> [STATUS n] [EXPECTED file] ARGS ...)

# Command line
add_golden_test(usage STATUS 1)
add_golden_test(unknown_key STATUS 1 ARGS Chrome export.csv)
add_golden_test(missing_file ARGS sticky-txt export.txt)

# Chrome CSV
add_golden_test(chrome ARGS chrome chrome.csv)
add_golden_test(chrome_language_first EXPECTED chrome.out ARGS -ln de chrome chrome.csv)
add_golden_test(chrome_language_last EXPECTED chrome.out ARGS chrome chrome.csv -ln de)
add_golden_test(chrome_utf16le ARGS chrome chrome_utf16.csv)
add_golden_test(chrome_utf16be EXPECTED chrome_utf16le.out ARGS chrome chrome_utf16be.csv)
add_golden_test(chrome_header_only ARGS chrome chrome_header_only.csv)
add_golden_test(chrome_last_file_wins EXPECTED chrome_header_only.out ARGS chrome chrome_short_row.csv chrome_header_only.csv)
add_golden_test(chrome_short_row ARGS chrome chrome_short_row.csv)
add_golden_test(chrome_title_only ARGS chrome chrome_title_only.csv)
add_golden_test(chrome_no_file ARGS chrome)

# Generic CSV
add_golden_test(generic_login_de ARGS generic-csv generic.csv -ty login -ln de)
add_golden_test(generic_login_en ARGS -ln en generic-csv -ty login generic.csv)
add_golden_test(generic_creditcard ARGS generic-csv -ty creditcard generic_card.csv)
add_golden_test(generic_other ARGS generic-csv generic_card.csv -ty other)
add_golden_test(generic_no_card_type ARGS generic-csv generic.csv)
add_golden_test(generic_unknown_card_type ARGS generic-csv -ty bogus generic.csv)
add_golden_test(generic_unknown_card_type_no_rows ARGS generic-csv -ty bogus generic_header_only.csv)

# Bitwarden CSV
add_golden_test(bitwarden ARGS bitwarden bitwarden.csv)
add_golden_test(bitwarden_header_only ARGS bitwarden bitwarden_header_only.csv)

# KeePassX CSV
add_golden_test(keepassx ARGS keepassx keepassx.csv)

# LastPass CSV
add_golden_test(lastpass ARGS lastpass lastpass.csv)
add_golden_test(lastpass_header_only ARGS lastpass lastpass_header_only.csv)

# 1Password CSV
add_golden_test(onepassword ARGS 1password-csv onepassword.csv)
add_golden_test(onepassword_detect ARGS 1password-csv onepassword_detect.csv)
add_golden_test(onepassword_backslash_quotes ARGS 1password-csv onepassword_backslash.csv)
add_golden_test(onepassword_header_only ARGS 1password-csv onepassword_header_only.csv)
add_golden_test(onepassword_empty ARGS 1password-csv onepassword_empty.csv)
add_golden_test(onepassword_missing ARGS 1password-csv missing.csv)

# Keeper CSV
add_golden_test(keeper ARGS keeper keeper.csv)
add_golden_test(keeper_short_record ARGS keeper keeper_short.csv)
add_golden_test(keeper_quote_fault ARGS keeper keeper_quote_fault.csv)
add_golden_test(keeper_tiny_file ARGS keeper keeper_tiny.csv)

# mSecure CSV
add_golden_test(msecure ARGS msecure msecure.csv)
add_golden_test(msecure_empty ARGS msecure msecure_empty.csv)

# SplashID CSV
add_golden_test(splashid ARGS splashid splashid.csv)
add_golden_test(splashid_short_record ARGS splashid splashid_tiny.csv)
add_golden_test(splashid_empty EXPECTED msecure_empty.out ARGS splashid msecure_empty.csv)

# True Key CSV
add_golden_test(truekey ARGS truekey truekey.csv)
add_golden_test(truekey_bad_code ARGS truekey truekey_bad_code.csv)
add_golden_test(truekey_header_only ARGS truekey truekey_header_only.csv)
add_golden_test(chrome_non_ascii_path EXPECTED chrome_title_only.out ARGS chrome chrome_café.csv)
