/*
 * Gives requests a WriteData that writes nothing, plus the shared append helpers.
 */
#include "net/http/base_request.h"

#include "base/binary_writer.h"

namespace shell {

void BaseRequest::WriteData(base::BinaryWriter& protocal) {
    (void)protocal;
}

// The view must not point into the stream itself, since inserting may move its storage.
void BaseRequest::WriteBytesToMS(base::Bytes& stream, base::ByteView bytes) {
    stream.insert(stream.end(), bytes.begin(), bytes.end());
}

void BaseRequest::WriteString(base::BinaryWriter& writer, std::string_view text) {
    writer.WriteCString(text);
}

}  // namespace shell
