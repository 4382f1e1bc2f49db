# Golden cases of the XML, JSON, HTML and text importers.
# Times depend on the local zone, so every case that writes one runs in a fixed zone.

# golden_zone(<name> <zone>): runs the golden case <name> with TZ=<zone>.
function(golden_zone NAME ZONE)
  set_tests_properties(importhelper_golden_${NAME} PROPERTIES ENVIRONMENT "TZ=${ZONE}")
endfunction()

# KeePass 2 XML and KeePassX XML
add_golden_test(keepass_utc ARGS keepass keepass.xml)
golden_zone(keepass_utc UTC)
# Two hours east of UTC: every time 7200 seconds lower.
add_golden_test(keepass_east ARGS keepass keepass.xml)
golden_zone(keepass_east Etc/GMT-2)
add_golden_test(keepass_utf16 EXPECTED keepass_utc.out ARGS keepass keepass_utf16.xml)
golden_zone(keepass_utf16 UTC)
add_golden_test(keepassx_xml ARGS keepassx-xml keepass.xml)
golden_zone(keepassx_xml UTC)
add_golden_test(keepass_broken ARGS keepass keepass_broken.xml)
add_golden_test(keepass_no_meta ARGS keepass keepass_no_meta.xml)
add_golden_test(keepass_latin1 ARGS keepass keepass_latin1.xml)
add_golden_test(keepass_not_gzip ARGS keepass keepass_not_gzip.xml)

# SafeInCloud XML
add_golden_test(safeincloud ARGS safeincloud safeincloud.xml)
add_golden_test(safeincloud_broken ARGS safeincloud safeincloud_broken.xml)

# Sticky Password XML
add_golden_test(sticky ARGS sticky sticky.xml)
add_golden_test(sticky_broken EXPECTED keepass_broken.out ARGS sticky keepass_broken.xml)

# Dashlane JSON
add_golden_test(dashlane ARGS dashlane-json dashlane.json)
add_golden_test(dashlane_bad_section ARGS dashlane-json dashlane_bad_section.json)
add_golden_test(dashlane_broken ARGS dashlane-json dashlane_broken.json)

# Bitwarden JSON
add_golden_test(bitwarden_json ARGS bitwarden-json bitwarden.json)
add_golden_test(bitwarden_unknown_type ARGS bitwarden-json bitwarden_unknown_type.json)
add_golden_test(bitwarden_no_folders ARGS bitwarden-json bitwarden_no_folders.json)

# 1Password 1PIF, with its attachments folder beside the export
add_golden_test(pif_utc ARGS 1password-pif pif/export.1pif)
golden_zone(pif_utc UTC)
# Five hours west of UTC: a date member's local date is the day before.
add_golden_test(pif_west ARGS 1password-pif pif/export.1pif)
golden_zone(pif_west Etc/GMT+5)
add_golden_test(pif_bom_crlf EXPECTED pif_utc.out ARGS 1password-pif pif/export_bom.1pif)
golden_zone(pif_bom_crlf UTC)
add_golden_test(pif_blank_line ARGS 1password-pif pif/blank_line.1pif)

# RoboForm HTML, Windows layout (logins, identities, safe notes) and Mac layout
add_golden_test(roboform_logins ARGS -ln en roboform roboform/logins.html -ty login)
add_golden_test(roboform_no_type ARGS roboform roboform/logins.html)
add_golden_test(roboform_de ARGS -ln de roboform roboform/anmeldungen.html -ty login)
add_golden_test(roboform_de_without_language ARGS roboform roboform/anmeldungen.html -ty login)
add_golden_test(roboform_identities ARGS roboform roboform/identities.html -ty login)
add_golden_test(roboform_safenotes ARGS roboform roboform/safenotes.html -ty login)
add_golden_test(roboform_mac_login ARGS roboform roboform/mac.html -ty login)
add_golden_test(roboform_mac_identity ARGS roboform roboform/mac.html -ty identity)
add_golden_test(roboform_mac_other ARGS roboform roboform/mac.html -ty other)
add_golden_test(roboform_broken_login ARGS roboform roboform/broken_login.html -ty login)
add_golden_test(roboform_no_cards ARGS roboform roboform/no_cards.html -ty login)
add_golden_test(roboform_unknown_title ARGS roboform roboform/unknown_title.html -ty login)
add_golden_test(roboform_blank_title ARGS roboform roboform/blank_title.html -ty login)
add_golden_test(roboform_no_title EXPECTED roboform_de_without_language.out ARGS roboform roboform/no_title.html -ty login)

# Sticky Password text
add_golden_test(sticky_txt ARGS sticky-txt sticky_txt/export.txt)
add_golden_test(sticky_txt_headers_only ARGS sticky-txt sticky_txt/headers_only.txt)
add_golden_test(sticky_txt_identity_without_colon ARGS sticky-txt sticky_txt/identity_without_colon.txt)
add_golden_test(sticky_txt_two_cards_one_block ARGS sticky-txt sticky_txt/two_cards_one_block.txt)
add_golden_test(sticky_txt_several_logins ARGS sticky-txt sticky_txt/several_logins.txt)
