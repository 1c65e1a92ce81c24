#pragma once

class ZGlobal {
public:
    static int getLineHeight(); // height of one text line of the application font, in pixels
};
