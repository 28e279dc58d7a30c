window.schemeTestLoaded = true;
