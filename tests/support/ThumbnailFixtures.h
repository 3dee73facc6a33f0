#ifndef LOOMFIX_TESTS_THUMBNAILFIXTURES_H
#define LOOMFIX_TESTS_THUMBNAILFIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

const uint32_t THUMBNAIL_4031_FRAME_SIZE = 28828;
const uint32_t THUMBNAIL_4031_BMP_SIZE = 21656;

// A 4031 thumbnail file with one 120 x 120 frame per flag, in use when the
// flag is set; frame k's pixels are ithmbMarkedPixel(k, row, column).
std::string thumbnails4031(const std::vector<bool> &framesInUse);

// Makes path a link to a regular file that no process may open for reading,
// whatever its privileges.
void linkToUnreadableFile(const std::string &path);

} // namespace testsupport

#endif
