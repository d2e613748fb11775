#pragma once

// How a photograph is put on the page.
struct TPrintOptions
{
    bool FitToPage = false;
    bool CenterOnPage = false;
};
