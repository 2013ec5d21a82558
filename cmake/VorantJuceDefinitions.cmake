# JUCE's configuration for everything built from the sources: the deliverables
# (targets/CMakeLists.txt), the ThreadSanitizer build (tests/sanitize) and the clang
# AddressSanitizer project (tests/asan), which build the same sources and must not drift from
# them (cmake/VorantLibraries.cmake).
#
# JUCE's own web streams are not built (JUCE_USE_CURL=0): the update check fetches the update
# list and the setup program through libcurl itself (source/update/CurlGet.cpp), which loads
# libcurl when the first transfer starts rather than linking it, so a host that loads the
# plug-in and never checks for updates never maps libcurl and its TLS, Kerberos and LDAP
# libraries into its process (linked, they also made LeakSanitizer's exit scan of the CLAP
# test host crash now and then).
set(VORANT_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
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

# The JUCE modules the shared code is built from.
set(VORANT_JUCE_MODULES
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_dsp
    juce::juce_gui_extra
    juce::juce_cryptography)
