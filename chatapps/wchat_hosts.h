#ifndef LOOMFIX_CHATAPPS_WCHAT_HOSTS_H
#define LOOMFIX_CHATAPPS_WCHAT_HOSTS_H

// The WeChat pages' own web addresses; head images come from the addresses
// stored with the contacts.
namespace wchat_hosts {

// Voice messages are not converted: their bubbles point here instead of at
// a sound file.
const char *const VOICE_PLACEHOLDER = "voice.loomfix.invalid";

} // namespace wchat_hosts

#endif
