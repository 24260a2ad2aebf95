// The ring of fire-and-forget effects: each slot keeps its sample until 30 later effects have
// been queued or the queue is emptied.

#include <SDL2/SDL_mixer.h>

#include <array>

#include "platform/sound/sound.h"
#include "platform/sound/sound_internal.h"

namespace {

struct TQueueSlot {
    TSample Sample;
    int Channel = -1;
    float Volume = 0;
};

std::array<TQueueSlot, MAX_SOUND_QUEUE> soundQueue;
int _currentSoundQueue = 0;

// The slot's channel number may by now carry another sound: only a channel still busy with
// this slot's sample is halted.
void FreeSlot(TQueueSlot& slot) {
    if (ChannelPlays(slot.Channel, slot.Sample)) Mix_HaltChannel(slot.Channel);
    slot = {};
}

}  // namespace

namespace lumora::sound {

void ReapplyQueueVolumes() {
    for (TQueueSlot& slot : soundQueue) {
        if (ChannelPlays(slot.Channel, slot.Sample)) SetSoundVolume(slot.Channel, slot.Volume);
    }
}

void FreeSoundQueue() {
    for (TQueueSlot& slot : soundQueue) FreeSlot(slot);
}

}  // namespace lumora::sound

void PlaySoundQueue(const std::string& Filename, float Volume) {
    if (!soundInited) return;
    _currentSoundQueue = (_currentSoundQueue + 1) % MAX_SOUND_QUEUE;
    TQueueSlot& slot = soundQueue[static_cast<size_t>(_currentSoundQueue)];
    FreeSlot(slot);
    slot.Sample = LoadSound(Filename);
    slot.Volume = lumora::sound::ClampVolume(Volume);
    slot.Channel = PlaySoundVolume(slot.Sample, slot.Volume);
}

void EmptySoundQueue() {
    lumora::sound::FreeSoundQueue();
    _currentSoundQueue = 0;
}

int SoundQueueCount() {
    int count = 0;
    for (const TQueueSlot& slot : soundQueue) count += slot.Sample ? 1 : 0;
    return count;
}
