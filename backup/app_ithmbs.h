#ifndef LOOMFIX_BACKUP_APP_ITHMBS_H
#define LOOMFIX_BACKUP_APP_ITHMBS_H

#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>

#include "app.h"

namespace quelt {
namespace common {
class Incident;
}
namespace ithmb {
class IthmbExtractor;
}
} // namespace quelt

namespace commom {
namespace details {

// Reader of the photo library's thumbnail file: one BMP image per frame.
class app_ithmbs : public app {
public:
    explicit app_ithmbs(std::string dir);
    ~app_ithmbs() override = default;
    void seek(std::string key) override;

    std::string dir;
    // Guarded by data_lock.
    std::vector<QByteArray> images;

protected:
    // Writes the BMP file of one frame in use into out; failures go to incident.
    virtual void extract_image(quelt::ithmb::IthmbExtractor &extractor, uint32_t index, char *out,
                               quelt::common::Incident &incident);

private:
    std::string thumbnail_path() const;
};

} // namespace details
} // namespace commom

#endif
