// The addresses the page shows or opens. They are placeholders until the product has its own
// site; change them here and nowhere else.
export const site = {
  /** Opened by a click on the banner. */
  advertiserUrl: 'https://ads.velmorin.example/',
  /** The maker's web address, shown in the About dialog. */
  makerWeb: 'https://www.velmorin.example',
  /** The maker's contact address, shown in the About dialog. */
  makerEmail: 'support@velmorin.example',
} as const
