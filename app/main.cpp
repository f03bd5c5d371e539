#include "app/myapp.h"

wxIMPLEMENT_APP(MyApp);
