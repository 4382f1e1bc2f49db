# Read by ctest before any test runs: every test, and every program it starts, asks the alert and update
# service on a closed port of this machine unless it names a loopback service of its own.
if(NOT DEFINED ENV{KELVRA_LOOPBACK_ALERT_SERVICE})
  set(ENV{KELVRA_LOOPBACK_ALERT_SERVICE} "http://127.0.0.1:9")
endif()
