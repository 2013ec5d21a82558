# The checks of the maker's addresses, VORANT_WEBSITE_URL and VORANT_SUPPORT_EMAIL: included by
# the top-level CMakeLists.txt when configuring, and run alone by the tests
# (cmake -DVORANT_WEBSITE_URL=... -DVORANT_SUPPORT_EMAIL=... -P VorantCheckAddresses.cmake).
# Only plain addresses pass, the forms the program checks before it hands a link to the
# desktop (source/editor/ExternalLink.h). The website must be an https address: the update
# check fetches its list and setup programs from it, and fetches over HTTPS only.
if(NOT VORANT_WEBSITE_URL MATCHES "^https://[A-Za-z0-9][A-Za-z0-9.-]*(:[0-9]+)?(/[A-Za-z0-9._~%/-]*)?$")
    message(FATAL_ERROR "VORANT_WEBSITE_URL \"${VORANT_WEBSITE_URL}\" is not a plain https address "
                        "(https://, host, optional port, path of letters, digits and - . _ ~ % /)")
endif()
if(NOT VORANT_SUPPORT_EMAIL MATCHES "^[A-Za-z0-9._%+-]+@[A-Za-z0-9][A-Za-z0-9-]*(\\.[A-Za-z0-9][A-Za-z0-9-]*)+$")
    message(FATAL_ERROR "VORANT_SUPPORT_EMAIL \"${VORANT_SUPPORT_EMAIL}\" is not a plain e-mail address")
endif()
