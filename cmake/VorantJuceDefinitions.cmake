# JUCE's configuration for everything built from the sources: the deliverables
# (targets/CMakeLists.txt) and the state fuzz project (tests/audio/fuzz), which builds
# the same sources with clang and must not drift from them.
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
