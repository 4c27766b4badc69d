# Runs the event address check on one value, for the configure-time tests.
include("${SRC}/cmake/CheckEventUrl.cmake")
vimbra_check_event_url("${URL}")
