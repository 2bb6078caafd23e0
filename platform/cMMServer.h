#pragma once
// The shared memory block that is created when the object is constructed.

#include "platform/cMMObject.h"

class TMMServer : public TMMObject {
public:
    TMMServer(std::string blockName, int32_t size) : TMMObject(std::move(blockName)) {
        CreateBlock(size);
    }
};
