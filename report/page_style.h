// The style of the pages velmo writes (the report's index.html, the batch summary's):
// one CSS, so that they read as pages of one family.
#pragma once

#include <string>

namespace velmo {

// The <style> element's content.
const std::string& page_style_css();

}  // namespace velmo
