# Stands in for a check whose interpreter is missing, so that it fails loudly
# instead of being left out: cmake -DTIKORA_MISSING="what (package)" -P this.
message(FATAL_ERROR "cannot run this check: ${TIKORA_MISSING} is not installed")
