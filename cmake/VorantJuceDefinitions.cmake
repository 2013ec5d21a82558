# JUCE's configuration for everything built from the sources: the deliverables
# (targets/CMakeLists.txt) and the clang AddressSanitizer project (tests/asan), which builds
# the same sources with clang and must not drift from them.
#
# The deliverables fetch the update list and the setup program over HTTPS through JUCE's URL
# streams on libcurl. JUCE loads libcurl when the first transfer starts rather than linking
# it: a host that loads the plug-in and never checks for updates never maps libcurl and its
# TLS, Kerberos and LDAP libraries into its process (linked, they also made LeakSanitizer's
# exit scan of the CLAP test host crash now and then). A build of the sources that reaches
# no network (the fuzz project) sets VORANT_JUCE_WITHOUT_CURL before it includes this file.
if(VORANT_JUCE_WITHOUT_CURL)
    set(vorant_juce_use_curl 0)
else()
    set(vorant_juce_use_curl 1)
endif()
set(VORANT_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=${vorant_juce_use_curl}
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DSP_USE_STATIC_FFTW=1
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
