// The platform is configured by environment variables: node hands the
// process's own to the program, as a native run sees them.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) {
    if (name.indexOf('VELMORAX_') === 0 || name === 'HOME') ENV[name] = process.env[name];
  }
});
