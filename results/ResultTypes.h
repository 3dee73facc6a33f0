#ifndef LOOMFIX_RESULTS_RESULTTYPES_H
#define LOOMFIX_RESULTS_RESULTTYPES_H

// Registers the record types that travel in QVariants under their class names
// ("TextmsgDataItem", "SafariDataItem", ...). Safe to call more than once.
void registerResultTypes();

#endif
