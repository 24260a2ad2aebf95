// The channel table and the completion queue. The mixer reports a finished channel from its
// audio thread; that thread only records the number. The main thread delivers it in the next
// pump, and only when the channel is idle: a channel that already carries a newer sound has a
// stale report, and the newer sound will report its own end.

#include <SDL2/SDL_mixer.h>

#include <array>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/sound/sound.h"
#include "platform/sound/sound_internal.h"

namespace {

struct TChannelEntry {
    TSoundChannelOwner* Owner = nullptr;
    std::weak_ptr<const void> Alive;
};

std::array<TChannelEntry, MAX_NUMBER_OF_CHANNELS> channelTable;

std::mutex completionLock;
std::vector<int> finishedChannels;

bool InRange(int channel) {
    return channel >= 0 && channel < MAX_NUMBER_OF_CHANNELS;
}

// Takes the owner out of its entry and tells it; the owner may start or free other sounds.
void Complete(int channel) {
    TChannelEntry entry = std::exchange(channelTable[static_cast<size_t>(channel)], {});
    if (entry.Owner == nullptr) return;
    const auto keepAlive = entry.Alive.lock();
    if (keepAlive) entry.Owner->OnSoundComplete();
}

}  // namespace

namespace lumora::sound {

void ResetChannelTable() {
    channelTable.fill({});
    std::lock_guard lock(completionLock);
    finishedChannels.clear();
}

void CompleteAllChannels() {
    for (int channel = 0; channel < MAX_NUMBER_OF_CHANNELS; ++channel) Complete(channel);
}

void ReapplyOwnerVolumes() {
    for (int channel = 0; channel < MAX_NUMBER_OF_CHANNELS; ++channel) {
        const TChannelEntry& entry = channelTable[static_cast<size_t>(channel)];
        if (entry.Owner == nullptr || entry.Alive.expired()) continue;
        SetSoundVolume(channel, entry.Owner->ChannelVolume());
    }
}

void ClaimChannel(int channel) {
    if (InRange(channel)) Complete(channel);
}

void OnMixerChannelFinished(int channel) {
    RecordChannelFinished(channel);
}

}  // namespace lumora::sound

void RecordChannelFinished(int channel) {
    std::lock_guard lock(completionLock);
    finishedChannels.push_back(channel);
}

int PendingSoundCompletions() {
    std::lock_guard lock(completionLock);
    return static_cast<int>(finishedChannels.size());
}

void RegisterChannelOwner(int channel, TSoundChannelOwner* owner, std::weak_ptr<const void> alive) {
    if (!InRange(channel) || owner == nullptr) return;
    TChannelEntry& entry = channelTable[static_cast<size_t>(channel)];
    if (entry.Owner != nullptr && entry.Owner != owner) Complete(channel);
    channelTable[static_cast<size_t>(channel)] = {owner, std::move(alive)};
}

void ReleaseChannelOwner(int channel, const TSoundChannelOwner* owner) {
    if (!InRange(channel)) return;
    TChannelEntry& entry = channelTable[static_cast<size_t>(channel)];
    if (entry.Owner == owner) entry = {};
}

void ProcessSoundCompletions() {
    std::vector<int> finished;
    {
        std::lock_guard lock(completionLock);
        finished.swap(finishedChannels);
    }
    for (int channel : finished) {
        if (!InRange(channel)) continue;
        if (soundInited && Mix_Playing(channel) != 0) continue;
        Complete(channel);
    }
}

void StopChannel(int channel) {
    if (!soundInited || !InRange(channel)) return;
    Mix_HaltChannel(channel);
    Complete(channel);
}
