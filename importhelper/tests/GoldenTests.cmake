# One line per golden case: add_golden_test(<name> [STATUS n] ARGS ...)

add_golden_test(usage STATUS 1)
add_golden_test(unknown_key STATUS 1 ARGS Chrome export.csv)
add_golden_test(unavailable_importer ARGS keepass export.xml)
