#pragma once

// The whole listing of an image as cogforge source: the header as comments,
// the clock directives the header needs, then one line per long from $20 to
// the end of the image. Assembled again, the listing gives the same bytes.

#include <string>

class BinaryImage;

class ImageListing {
public:
    // `name` is the file name shown in the first comment line.
    static std::string Make(const BinaryImage& image, const std::string& name);
};
