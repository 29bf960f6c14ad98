// The bytes of HTTP/1.1 answers: status lines, the headers every answer carries, and the
// framing of the body.
#pragma once

#include "httprequest.h"

// The whole answer. `withBody` false for HEAD: the headers, Content-Length included, as for GET.
QByteArray ResponseBytes(const THttpResponse &response, bool withBody, bool close);
const char *ReasonPhrase(int status);
