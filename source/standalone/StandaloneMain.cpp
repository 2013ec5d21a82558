// The standalone deliverable's application; JUCE's standalone client gives it its main.

#include "StandaloneApplication.h"

#if JucePlugin_Build_Standalone
START_JUCE_APPLICATION (vorant::StandaloneApplication)
#endif
