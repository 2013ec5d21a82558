# JUCE 7.0.5's ALSA device, corrected where it crashes: closing a device whose thread hangs in
# its I/O (an ALSA device that feeds a sound server that went away: a plug to JACK, PipeWire's
# and PulseAudio's ALSA devices) waited 400 ms for that thread and then closed the PCM handles
# under it, and the thread died inside libasound on what had been freed. The corrected copy
#  - opens the PCM devices without blocking (SND_PCM_NONBLOCK) and transfers in a loop that takes
#    what fits and waits for the rest, as for the thread's own waits, in slices of 20 ms that end
#    as soon as the thread is told to leave, so that a device that takes nothing holds the thread
#    no longer than a slice;
#  - never closes the handles while the thread may be inside them: a thread that still does not
#    come out within a second (a plug-in that blocks whatever it was asked) is left to itself with
#    its devices, which it closes should it come out (it is deleted once it has ended), and the
#    device goes on with a new thread.
# The library JUCE's audio devices are compiled into takes a copy of the module's unit that
# includes the corrected file, in place of the installed unit. The copy is made only while the
# installed file still holds the fault; should it hold the fault but not the code the correction
# was written for, configuring stops.
#
#   vorant_correct_juce_alsa()   after find_package(JUCE), in each project that compiles JUCE
#
# Run as a script, it corrects the files given (the build's tests of the correction do):
#
#   cmake -DALSA=<juce_linux_ALSA.cpp> -DUNIT=<juce_audio_devices.cpp> -DFOLDER=<folder> -P VorantJuceAlsa.cmake

include("${CMAKE_CURRENT_LIST_DIR}/VorantReplaceOnce.cmake")

# Writes the corrected copies of the ALSA file and of the unit that includes it into folder and
# sets result to the corrected unit, or to nothing when the ALSA file does not hold the fault.
function(vorant_write_corrected_juce_alsa alsa unit folder result)
    set(${result} "" PARENT_SCOPE)
    file(READ "${alsa}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(FIND "${text}" "if ((! waitForThreadToExit (400)) && audioIoInProgress && numCallbacks == callbacksToStop)" fault)
    if(fault LESS 0)
        return()
    endif()

    function(vorant_correct_juce_alsa_text variable old new)
        vorant_replace_once(${variable} "${old}" "${new}"
            "JUCE's ALSA device (${alsa}) closes its devices under a thread stuck in their I/O"
            "cmake/VorantJuceAlsa.cmake")
        set(${variable} "${${variable}}" PARENT_SCOPE)
    endfunction()

    vorant_correct_juce_alsa_text(text [==[
class ALSADevice
{
]==] [==[
// Waits until the device is ready for a transfer, or timeoutMs have passed (-1: however long it
// takes), in slices short enough that a thread told to leave leaves at once: snd_pcm_wait's result
// (above 0 ready, below 0 the device's error), or 0 once the time is up or the thread is to leave.
static int waitForDevice (snd_pcm_t* handle, int timeoutMs)
{
    constexpr int sliceMs = 20;

    for (int waited = 0; timeoutMs < 0 || waited < timeoutMs; waited += sliceMs)
    {
        if (Thread::currentThreadShouldExit())
            return 0;

        const int slice = timeoutMs < 0 ? sliceMs : jmin (sliceMs, timeoutMs - waited);

        if (const int result = snd_pcm_wait (handle, slice); result != 0)
            return result;
    }

    return 0;
}

class ALSADevice
{
]==])
    vorant_correct_juce_alsa_text(text [==[
        int err = snd_pcm_open (&handle, deviceID.toUTF8(),
                                forInput ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                                SND_PCM_ASYNC);
]==] [==[
        int err = snd_pcm_open (&handle, deviceID.toUTF8(),
                                forInput ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                                SND_PCM_NONBLOCK);
]==])
    vorant_correct_juce_alsa_text(text [==[
        numChannelsRunning = numChannels;
]==] [==[
        numChannelsRunning = numChannels;
        channelPointers.calloc ((size_t) numChannels);
]==])
    vorant_correct_juce_alsa_text(text [==[
    bool writeToOutputDevice (AudioBuffer<float>& outputChannelBuffer, const int numSamples)
    {
        jassert (numChannelsRunning <= outputChannelBuffer.getNumChannels());
        float* const* const data = outputChannelBuffer.getArrayOfWritePointers();
        snd_pcm_sframes_t numDone = 0;

        if (isInterleaved)
        {
            scratch.ensureSize ((size_t) ((int) sizeof (float) * numSamples * numChannelsRunning), false);

            for (int i = 0; i < numChannelsRunning; ++i)
                converter->convertSamples (scratch.getData(), i, data[i], 0, numSamples);

            numDone = snd_pcm_writei (handle, scratch.getData(), (snd_pcm_uframes_t) numSamples);
        }
        else
        {
            for (int i = 0; i < numChannelsRunning; ++i)
                converter->convertSamples (data[i], data[i], numSamples);

            numDone = snd_pcm_writen (handle, (void**) data, (snd_pcm_uframes_t) numSamples);
        }

        if (numDone < 0)
        {
            if (numDone == -(EPIPE))
                underrunCount++;

            if (JUCE_ALSA_FAILED (snd_pcm_recover (handle, (int) numDone, 1 /* silent */)))
                return false;
        }

        if (numDone < numSamples)
            JUCE_ALSA_LOG ("Did not write all samples: numDone: " << numDone << ", numSamples: " << numSamples);

        return true;
    }

    bool readFromInputDevice (AudioBuffer<float>& inputChannelBuffer, const int numSamples)
    {
        jassert (numChannelsRunning <= inputChannelBuffer.getNumChannels());
        float* const* const data = inputChannelBuffer.getArrayOfWritePointers();

        if (isInterleaved)
        {
            scratch.ensureSize ((size_t) ((int) sizeof (float) * numSamples * numChannelsRunning), false);
            scratch.fillWith (0); // (not clearing this data causes warnings in valgrind)

            auto num = snd_pcm_readi (handle, scratch.getData(), (snd_pcm_uframes_t) numSamples);

            if (num < 0)
            {
                if (num == -(EPIPE))
                    overrunCount++;

                if (JUCE_ALSA_FAILED (snd_pcm_recover (handle, (int) num, 1 /* silent */)))
                    return false;
            }


            if (num < numSamples)
                JUCE_ALSA_LOG ("Did not read all samples: num: " << num << ", numSamples: " << numSamples);

            for (int i = 0; i < numChannelsRunning; ++i)
                converter->convertSamples (data[i], 0, scratch.getData(), i, numSamples);
        }
        else
        {
            auto num = snd_pcm_readn (handle, (void**) data, (snd_pcm_uframes_t) numSamples);

            if (num < 0)
            {
                if (num == -(EPIPE))
                    overrunCount++;

                if (JUCE_ALSA_FAILED (snd_pcm_recover (handle, (int) num, 1 /* silent */)))
                    return false;
            }

            if (num < numSamples)
                JUCE_ALSA_LOG ("Did not read all samples: num: " << num << ", numSamples: " << numSamples);

            for (int i = 0; i < numChannelsRunning; ++i)
                converter->convertSamples (data[i], data[i], numSamples);
        }

        return true;
    }
]==] [==[
    bool writeToOutputDevice (AudioBuffer<float>& outputChannelBuffer, const int numSamples)
    {
        jassert (numChannelsRunning <= outputChannelBuffer.getNumChannels());
        float* const* const data = outputChannelBuffer.getArrayOfWritePointers();

        if (isInterleaved)
        {
            scratch.ensureSize ((size_t) ((int) sizeof (float) * numSamples * numChannelsRunning), false);

            for (int i = 0; i < numChannelsRunning; ++i)
                converter->convertSamples (scratch.getData(), i, data[i], 0, numSamples);
        }
        else
        {
            for (int i = 0; i < numChannelsRunning; ++i)
                converter->convertSamples (data[i], data[i], numSamples);
        }

        return transfer (data, numSamples, true);
    }

    bool readFromInputDevice (AudioBuffer<float>& inputChannelBuffer, const int numSamples)
    {
        jassert (numChannelsRunning <= inputChannelBuffer.getNumChannels());
        float* const* const data = inputChannelBuffer.getArrayOfWritePointers();

        if (isInterleaved)
        {
            scratch.ensureSize ((size_t) ((int) sizeof (float) * numSamples * numChannelsRunning), false);
            scratch.fillWith (0); // (not clearing this data causes warnings in valgrind)
        }

        if (! transfer (data, numSamples, false))
            return false;

        for (int i = 0; i < numChannelsRunning; ++i)
        {
            if (isInterleaved)
                converter->convertSamples (data[i], 0, scratch.getData(), i, numSamples);
            else
                converter->convertSamples (data[i], data[i], numSamples);
        }

        return true;
    }

    // The device is open without blocking: a transfer takes what fits, and the rest waits for
    // the device in short slices (waitForDevice), so that the thread leaves as soon as it is
    // told to, also while the device takes nothing (a sound server that went away). A thread
    // told to leave returns true with the block unfinished; its caller looks at threadShouldExit.
    // The samples are in scratch, interleaved, or in data, one channel each, in the device's
    // format; false when the device failed.
    bool transfer (float* const* data, const int numSamples, bool toDevice)
    {
        for (snd_pcm_uframes_t done = 0; done < (snd_pcm_uframes_t) numSamples;)
        {
            const auto left = (snd_pcm_uframes_t) numSamples - done;
            snd_pcm_sframes_t result = 0;

            if (isInterleaved)
            {
                auto* at = static_cast<char*> (scratch.getData()) + snd_pcm_frames_to_bytes (handle, (snd_pcm_sframes_t) done);
                result = toDevice ? snd_pcm_writei (handle, at, left) : snd_pcm_readi (handle, at, left);
            }
            else
            {
                for (int i = 0; i < numChannelsRunning; ++i)
                    channelPointers[i] = reinterpret_cast<char*> (data[i]) + snd_pcm_samples_to_bytes (handle, (long) done);

                result = toDevice ? snd_pcm_writen (handle, channelPointers, left) : snd_pcm_readn (handle, channelPointers, left);
            }

            if (result > 0)
            {
                done += (snd_pcm_uframes_t) result;
                continue;
            }

            if (result == 0 || result == -EAGAIN)
            {
                const int ready = waitForDevice (handle, -1);

                if (ready == 0)
                    return true;

                if (ready > 0)
                    continue;

                result = ready;
            }

            if (result == -(EPIPE))
                ++(toDevice ? underrunCount : overrunCount);

            if (JUCE_ALSA_FAILED (snd_pcm_recover (handle, (int) result, 1 /* silent */)))
                return false;

            JUCE_ALSA_LOG ("Did not transfer all samples: done: " << (int) done << ", numSamples: " << numSamples);
            return true;
        }

        return true;
    }
]==])
    vorant_correct_juce_alsa_text(text [==[
    std::unique_ptr<AudioData::Converter> converter;
]==] [==[
    std::unique_ptr<AudioData::Converter> converter;
    HeapBlock<void*> channelPointers; // a transfer's place in each channel, not interleaved
]==])
    vorant_correct_juce_alsa_text(text [==[
    ALSAThread (const String& inputDeviceID, const String& outputDeviceID)
        : Thread ("JUCE ALSA"),
          inputId (inputDeviceID),
          outputId (outputDeviceID)
    {
        initialiseRatesAndChannels();
    }
]==] [==[
    ALSAThread (const String& inputDeviceID, const String& outputDeviceID)
        : Thread ("JUCE ALSA"),
          inputId (inputDeviceID),
          outputId (outputDeviceID)
    {
        initialiseRatesAndChannels();
    }

    // In place of one that was left to itself (isAbandoned): the same devices, with the rates
    // and channels that one found, without opening the devices to ask again.
    ALSAThread (const ALSAThread& left, bool)
        : Thread ("JUCE ALSA"),
          sampleRates (left.sampleRates),
          channelNamesOut (left.channelNamesOut),
          channelNamesIn (left.channelNamesIn),
          inputId (left.inputId),
          outputId (left.outputId),
          minChansOut (left.minChansOut),
          maxChansOut (left.maxChansOut),
          minChansIn (left.minChansIn),
          maxChansIn (left.maxChansIn)
    {
    }
]==])
    vorant_correct_juce_alsa_text(text [==[
    void close()
    {
        if (isThreadRunning())
        {
            // problem: when pulseaudio is suspended (with pasuspend) , the ALSAThread::run is just stuck in
            // snd_pcm_writei -- no error, no nothing it just stays stuck. So the only way I found to exit "nicely"
            // (that is without the "killing thread by force" of stopThread) , is to just call snd_pcm_close from
            // here which will cause the thread to resume, and exit
            signalThreadShouldExit();

            const int callbacksToStop = numCallbacks;

            if ((! waitForThreadToExit (400)) && audioIoInProgress && numCallbacks == callbacksToStop)
            {
                JUCE_ALSA_LOG ("Thread is stuck in i/o.. Is pulseaudio suspended?");

                if (outputDevice != nullptr) outputDevice->closeNow();
                if (inputDevice != nullptr) inputDevice->closeNow();
            }
        }

        stopThread (6000);

        inputDevice.reset();
        outputDevice.reset();

        inputChannelBuffer.setSize (1, 1);
        outputChannelBuffer.setSize (1, 1);

        numCallbacks = 0;
    }
]==] [==[
    void close()
    {
        if (isThreadRunning())
        {
            // The thread waits on the devices in short slices and leaves as soon as it is told to.
            // One that stays inside a call into the library (a plug-in that blocks whatever it was
            // asked) is never closed under, which would free what it is using: it keeps its
            // devices and buffers and closes its devices itself should it come out, and the owner
            // goes on with a new thread (isAbandoned).
            signalThreadShouldExit();

            if (! waitForThreadToExit (stuckThreadTimeoutMs))
            {
                abandoned = true;

                if (isThreadRunning())
                {
                    JUCE_ALSA_LOG ("Thread is stuck in i/o: it is left to itself");
                    return;
                }

                abandoned = false;
            }
        }

        inputDevice.reset();
        outputDevice.reset();

        inputChannelBuffer.setSize (1, 1);
        outputChannelBuffer.setSize (1, 1);

        numCallbacks = 0;
    }

    /** The thread did not come out of its devices when closed: this object is its own now,
        and must neither be used nor deleted any more. */
    bool isAbandoned() const noexcept { return abandoned; }

    /** Keeps a thread that was left to itself (isAbandoned) until it has come out and ended. */
    static void leave (ALSAThread* left)
    {
        const ScopedLock sl (leftLock());
        leftThreads().add (left);
    }

    /** Deletes the threads left to themselves that have ended since. */
    static void deleteThreadsThatEnded()
    {
        const ScopedLock sl (leftLock());
        auto& left = leftThreads();

        for (int i = left.size(); --i >= 0;)
            if (! left.getUnchecked (i)->isThreadRunning())
                delete left.removeAndReturn (i);
    }
]==])
    vorant_correct_juce_alsa_text(text [==[
                    JUCE_ALSA_FAILED (snd_pcm_wait (inputDevice->handle, 2000));
]==] [==[
                    JUCE_ALSA_FAILED (waitForDevice (inputDevice->handle, 2000));
]==])
    vorant_correct_juce_alsa_text(text [==[
                JUCE_ALSA_FAILED (snd_pcm_wait (outputDevice->handle, 2000));
]==] [==[
                JUCE_ALSA_FAILED (waitForDevice (outputDevice->handle, 2000));
]==])
    vorant_correct_juce_alsa_text(text [==[
        audioIoInProgress = false;
    }

    int getBitDepth() const noexcept
]==] [==[
        audioIoInProgress = false;

        // Left to itself by close() while inside its devices: nothing else touches them now.
        if (abandoned)
        {
            if (outputDevice != nullptr) outputDevice->closeNow();
            if (inputDevice != nullptr)  inputDevice->closeNow();
        }
    }

    int getBitDepth() const noexcept
]==])
    vorant_correct_juce_alsa_text(text [==[
    std::atomic<bool> audioIoInProgress { false };
]==] [==[
    std::atomic<bool> audioIoInProgress { false };
    std::atomic<bool> abandoned { false };
    static constexpr int stuckThreadTimeoutMs = 1000;

    // Never destroyed, so that what they hold stays reachable to the end.
    static Array<ALSAThread*>& leftThreads()  { static auto* left = new Array<ALSAThread*>(); return *left; }
    static CriticalSection& leftLock()        { static auto* lock = new CriticalSection(); return *lock; }
]==])

    # The device that owns the thread holds it on the heap, to leave it to itself when it is stuck.
    string(FIND "${text}" "class ALSAAudioIODevice   : public AudioIODevice" deviceStart)
    string(FIND "${text}" "class ALSAAudioIODeviceType" deviceEnd)
    if(deviceStart LESS 0 OR deviceEnd LESS deviceStart)
        message(FATAL_ERROR "JUCE's ALSA device (${alsa}) closes its devices under a thread stuck in their I/O, "
                            "but its device class is not where the correction expects it: the correction in "
                            "cmake/VorantJuceAlsa.cmake must be redone for this JUCE version.")
    endif()
    math(EXPR deviceLength "${deviceEnd} - ${deviceStart}")
    string(SUBSTRING "${text}" 0 ${deviceStart} before)
    string(SUBSTRING "${text}" ${deviceStart} ${deviceLength} device)
    string(SUBSTRING "${text}" ${deviceEnd} -1 after)
    string(REPLACE "internal." "internal->" device "${device}")
    vorant_correct_juce_alsa_text(device [==[
          internal (inputDeviceID, outputDeviceID)
]==] [==[
          internal (std::make_unique<ALSAThread> (inputDeviceID, outputDeviceID))
]==])
    vorant_correct_juce_alsa_text(device [==[
    void close() override
    {
        stop();
        internal->close();
        isOpen_ = false;
    }
]==] [==[
    void close() override
    {
        stop();
        internal->close();

        // A thread that did not come out of the devices keeps what it uses; the device goes on
        // with a new one.
        if (internal->isAbandoned())
        {
            auto* left = internal.release();
            internal = std::make_unique<ALSAThread> (*left, true);
            ALSAThread::leave (left);
        }

        ALSAThread::deleteThreadsThatEnded();
        isOpen_ = false;
    }
]==])
    vorant_correct_juce_alsa_text(device [==[
    ALSAThread internal;
]==] [==[
    std::unique_ptr<ALSAThread> internal;
]==])
    set(text "${before}${device}${after}")

    # The unit, copied beside the corrected file: its includes relative to its own folder name
    # that folder from the module root instead, but for the corrected file's.
    file(READ "${unit}" unitText)
    string(REPLACE "\r\n" "\n" unitText "${unitText}")
    string(REGEX REPLACE "#include \"([^\"\n]+)\"" "#include <juce_audio_devices/\\1>" unitText "${unitText}")
    vorant_correct_juce_alsa_text(unitText "#include <juce_audio_devices/native/juce_linux_ALSA.cpp>"
                                  "#include \"juce_linux_ALSA.cpp\"")

    file(MAKE_DIRECTORY "${folder}")
    foreach(part IN ITEMS "juce_linux_ALSA.cpp;text" "juce_audio_devices.cpp;unitText")
        list(GET part 0 name)
        list(GET part 1 variable)
        file(WRITE "${folder}/${name}.new" "${${variable}}")
        file(COPY_FILE "${folder}/${name}.new" "${folder}/${name}" ONLY_IF_DIFFERENT)
    endforeach()
    set(${result} "${folder}/juce_audio_devices.cpp" PARENT_SCOPE)
endfunction()

function(vorant_correct_juce_alsa)
    set(unit "${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp")
    set(alsa "${JUCE_MODULES_DIR}/juce_audio_devices/native/juce_linux_ALSA.cpp")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${unit}" "${alsa}")
    vorant_write_corrected_juce_alsa("${alsa}" "${unit}" "${CMAKE_BINARY_DIR}/juce_audio_devices_alsa" corrected)
    if(NOT corrected)
        return()
    endif()

    # Every library that compiles JUCE's audio devices compiles the corrected unit.
    vorant_replace_target_source(juce_audio_devices "${unit}" "${corrected}" "cmake/VorantJuceAlsa.cmake")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vorant_write_corrected_juce_alsa("${ALSA}" "${UNIT}" "${FOLDER}" corrected)
    message(STATUS "corrected unit: ${corrected}")
endif()
